// Holds one build's output to another's, sample by sample (scripts/test-arm64.sh):
//
//   compare-samples TOLERANCE EXPECTED ACTUAL [EXPECTED ACTUAL ...]
//
// Each file holds 32-bit floats: raw, or a WAV file, whose "data" chunk is compared. Prints for
// each pair how many samples differ and the largest difference; exits 1 when a difference is
// above TOLERANCE, a sample is not a number, or the lengths differ.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// A file that cannot be opened ends the run with status 2, which is kept apart from the status 1
// that reports a difference.
std::vector<char> readAll (const char* path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
    {
        std::fprintf (stderr, "cannot read %s\n", path);
        std::exit (2);
    }
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// Builds the value from the fourth byte down, so the first byte lands lowest: the bytes 10 00 00
// 00 give 16.
std::uint32_t littleEndian32 (const char* bytes)
{
    std::uint32_t value = 0;
    for (int k = 3; k >= 0; --k)
        value = value << 8 | static_cast<unsigned char> (bytes[k]);
    return value;
}

std::vector<float> samplesOf (const char* path)
{
    const auto bytes = readAll (path);
    std::size_t begin = 0, size = bytes.size();
    if (size >= 12 && std::memcmp (bytes.data(), "RIFF", 4) == 0 && std::memcmp (bytes.data() + 8, "WAVE", 4) == 0)
    {
        // Walks the chunks after the 12-byte RIFF header. Each chunk has an 8-byte header, and its
        // size is rounded up to an even count, so a 17-byte chunk moves the walk on by 8 + 18.
        for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + ((littleEndian32 (&bytes[at + 4]) + 1) & ~1u))
            if (std::memcmp (&bytes[at], "data", 4) == 0)
            {
                begin = at + 8;
                // A stated size larger than what is left of the file is cut to the bytes that are
                // actually there.
                size = std::min<std::size_t> (littleEndian32 (&bytes[at + 4]), bytes.size() - begin);
                break;
            }
        // A found data chunk starts at byte 20 or later, so a begin of 0 means none was found.
        if (begin == 0)
        {
            std::fprintf (stderr, "%s: a WAV file without a data chunk\n", path);
            std::exit (2);
        }
    }
    // Trailing bytes short of a whole float are dropped, and the bytes are copied as they are, in
    // the host's byte order.
    std::vector<float> samples (size / sizeof (float));
    std::memcpy (samples.data(), bytes.data() + begin, samples.size() * sizeof (float));
    return samples;
}
} // namespace

int main (int argc, char** argv)
{
    // Needs the program name, the tolerance and whole pairs, which makes an even count of at least
    // 4.
    if (argc < 4 || argc % 2 != 0)
    {
        std::fprintf (stderr, "usage: %s TOLERANCE EXPECTED ACTUAL [EXPECTED ACTUAL ...]\n", argv[0]);
        return 2;
    }
    const double tolerance = std::strtod (argv[1], nullptr);
    bool allWithin = true;
    for (int pair = 2; pair + 1 < argc; pair += 2)
    {
        const auto expected = samplesOf (argv[pair]);
        const auto actual = samplesOf (argv[pair + 1]);
        std::size_t differing = 0, worstAt = 0;
        double worst = 0.0;
        bool within = expected.size() == actual.size();
        // The loop stops at the first sample above the tolerance, so the printed counts cover only
        // the samples up to that one.
        for (std::size_t i = 0; within && i < expected.size(); ++i)
        {
            const double difference = std::abs (static_cast<double> (actual[i]) - static_cast<double> (expected[i]));
            // Compares bits, so 0 against -0 counts as differing even though the difference is 0.
            if (std::memcmp (&actual[i], &expected[i], sizeof (float)) != 0)
                ++differing;
            // Written negated so that a NaN difference fails as well; a NaN then also becomes the
            // worst and ends the loop at its index.
            if (! (difference <= tolerance))
                within = false;
            if (! (difference <= worst))
            {
                worst = difference;
                worstAt = i;
            }
        }
        std::printf ("%s: %zu samples, %zu differ, largest difference %.3g (sample %zu)%s\n", argv[pair + 1], actual.size(), differing, worst,
                     worstAt, within ? "" : expected.size() == actual.size() ? ": ABOVE THE TOLERANCE"
                                                                             : ": LENGTHS DIFFER");
        allWithin = allWithin && within;
    }
    return allWithin ? 0 : 1;
}
