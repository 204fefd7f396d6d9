#include "media/Sha256Blocks.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

namespace Writers {

namespace {

bool processorHasShaInstructions()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    const bool ssse3 = (ecx & (1u << 9)) != 0;
    const bool sse41 = (ecx & (1u << 19)) != 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    const bool sha = (ebx & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
}

} // namespace

bool shaInstructionsPresent()
{
    // Asked once: under a hypervisor each cpuid costs microseconds, more
    // than hashing a few kilobytes.
    static const bool present = processorHasShaInstructions();
    return present;
}

// The rounds instruction keeps the eight working words as two vectors, one
// holding a, b, e, f and the other c, d, g, h, the first named in the highest
// lane; it does two rounds, taking their message words plus constants from
// the two lowest lanes of its third operand, and hands back the new a, b, e,
// f, while the old ones become the new c, d, g, h. Four message words go in a
// vector, the first in the lowest lane; the two message instructions give the
// next four from the previous sixteen.
__attribute__((target("sha,sse4.1"))) void compressWithShaInstructions(std::array<uint32_t, 8>& state,
                                                                      const uint8_t* blocks, size_t count)
{
    // Makes each 32-bit lane of 16 loaded bytes big-endian.
    const __m128i bigEndian = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    __m128i abef = _mm_set_epi32(static_cast<int>(state[0]), static_cast<int>(state[1]), static_cast<int>(state[4]),
                                 static_cast<int>(state[5]));
    __m128i cdgh = _mm_set_epi32(static_cast<int>(state[2]), static_cast<int>(state[3]), static_cast<int>(state[6]),
                                 static_cast<int>(state[7]));
    for (size_t block = 0; block < count; ++block) {
        const uint8_t* bytes = blocks + 64 * block;
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        // The last sixteen message words, four to a vector: words[g % 4]
        // holds those of rounds 4g to 4g + 3.
        __m128i words[4];
        for (int i = 0; i < 4; ++i) {
            words[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i)), bigEndian);
        }
#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group) {
            __m128i& current = words[group % 4];
            if (group >= 4) {
                // w[t] = w[t-16] + s0(w[t-15]) + w[t-7] + s1(w[t-2]): the first
                // instruction adds s0, the words t-7 come from the two
                // latest vectors, the second instruction adds s1.
                const __m128i& next = words[(group + 1) % 4];
                const __m128i& older = words[(group + 2) % 4];
                const __m128i& latest = words[(group + 3) % 4];
                const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(current, next),
                                                      _mm_alignr_epi8(latest, older, 4));
                current = _mm_sha256msg2_epu32(partial, latest);
            }
            const __m128i added =
                _mm_add_epi32(current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sha256RoundConstants.data() + 4 * group)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, added);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(added, 0x0E));
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), abef);
    state[0] = lanes[3];
    state[1] = lanes[2];
    state[4] = lanes[1];
    state[5] = lanes[0];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), cdgh);
    state[2] = lanes[3];
    state[3] = lanes[2];
    state[6] = lanes[1];
    state[7] = lanes[0];
}

} // namespace Writers

#else

namespace Writers {

bool shaInstructionsPresent()
{
    return false;
}

void compressWithShaInstructions(std::array<uint32_t, 8>&, const uint8_t*, size_t) {}

} // namespace Writers

#endif
