# nlohmann/json for a cross build. The library is header-only and the same
# for every target, but a cross build looks for packages in the target's tree
# alone, where Debian installs none. The build machine's copy serves, through
# a folder of the build that holds that library and nothing else: the whole
# of /usr/include on the include path would put Linux's C headers before the
# target's own.
find_path(TARNEX_HOST_JSON_INCLUDE nlohmann/json.hpp
          PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(TARNEX_HOST_JSON_INCLUDE)
  # Its version is defined in json.hpp itself in older releases, in a header
  # of its own in later ones.
  file(GLOB_RECURSE tarnex_json_headers ${TARNEX_HOST_JSON_INCLUDE}/nlohmann/*.hpp)
  foreach(header ${tarnex_json_headers})
    file(STRINGS ${header} tarnex_json_major REGEX "^#define NLOHMANN_JSON_VERSION_MAJOR [0-9]+")
    if(tarnex_json_major)
      string(REGEX MATCH "[0-9]+" TARNEX_HOST_JSON_MAJOR "${tarnex_json_major}")
      break()
    endif()
  endforeach()
endif()
if(TARNEX_HOST_JSON_MAJOR STREQUAL "3")
  set(TARNEX_JSON_ONLY ${PROJECT_BINARY_DIR}/json-include)
  file(MAKE_DIRECTORY ${TARNEX_JSON_ONLY})
  file(CREATE_LINK ${TARNEX_HOST_JSON_INCLUDE}/nlohmann ${TARNEX_JSON_ONLY}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${TARNEX_JSON_ONLY})
  set(nlohmann_json_FOUND TRUE)
endif()
