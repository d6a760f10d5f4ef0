/*
 * Runs the built zelpad against unusual outputs and checks what it leaves behind: symbolic links,
 * FIFOs, standard output (redirected, closed, a terminal or a pipe), protected files, very long
 * names, a nearly full tmpfs and interrupted renders, plus clipping warnings for each format. Each
 * test builds its case in a ScratchFolder. It then starts zelpad through runZelpad, through a
 * shell with runThroughShell, through a raw fork in RunningZelpad or through popen. Afterwards it
 * checks the exit code, the text on standard error and which names remain in the folder.
 * renderInto supplies the common render arguments for one output file, followed by the test's own
 * flags.
 */
#include "tests/host/BuiltArtefacts.h"
#include "tests/host/ScratchFolder.h"
#include "tests/host/SoundFileReading.h"
#include "tests/host/ZelpadRunner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using zel::test::runZelpad;
using zel::test::ScratchFolder;

// The shared render arguments for the output come first, and the test's extra flags follow in the
// order given.
juce::StringArray renderInto (const juce::File& output, const juce::StringArray& extra)
{
    auto arguments = zel::test::renderArguments (output);
    arguments.addArray (extra);
    return arguments;
}

// lstat examines the link itself rather than the file it points to, and a path that does not exist
// gives false because lstat fails.
bool isSymbolicLink (const juce::File& file)
{
    struct stat info
    {
    };
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

TEST (OutputSafetyTest, ALinkedOutputReplacesTheLinksTargetAndKeepsTheLink)
{
    const ScratchFolder scratch;
    const auto target = scratch.file ("target.wav");
    const auto link = scratch.file ("link.wav");
    ASSERT_TRUE (target.replaceWithText ("old contents"));
    // Makes link.wav a symbolic link to target.wav, overwriting any existing link of that name.
    ASSERT_TRUE (target.createSymbolicLink (link, true));

    const auto result = runZelpad (renderInto (link, { "--samples", "4800", "--note", "60:100" }));

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_TRUE (isSymbolicLink (link));
    zel::test::SoundFile sound;
    // Reading through the target rather than the link shows that the audio reached the file the
    // link names.
    ASSERT_TRUE (zel::test::readSoundFile (target, sound));
    EXPECT_EQ (sound.numFrames, 4800);
    // Exactly these two names must remain, so no temporary file is left and the link was not
    // replaced by a regular file.
    EXPECT_EQ (scratch.contents(), juce::StringArray ({ "link.wav", "target.wav" }));
}

TEST (OutputSafetyTest, AFifoIsWrittenIntoAndItsReaderGetsAValidFile)
{
    const ScratchFolder scratch;
    const auto fifo = scratch.file ("pipe");
    const auto received = scratch.file ("received.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // The reader must be running before zelpad writes. A blocking open of a FIFO waits until the
    // other end is opened too, so without this thread the render would hang.
    std::thread reader ([&] {
        const auto from = open (fifo.getFullPathName().toRawUTF8(), O_RDONLY);
        juce::FileOutputStream to (received);
        char buffer[65536];
        // Copies until read returns 0, which happens once zelpad closes its end, or -1 on an
        // error.
        for (ssize_t got; (got = read (from, buffer, sizeof (buffer))) > 0;)
            to.write (buffer, static_cast<size_t> (got));
        close (from);
    });
    const auto result = runZelpad (renderInto (fifo, { "--samples", "9600", "--note", "60:100" }));
    // Joined only after zelpad has exited, so received.wav is complete before it is read.
    reader.join();

    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    struct stat info
    {
    };
    // The path must still be a FIFO afterwards, showing it was written into and not replaced by a
    // regular file.
    ASSERT_EQ (stat (fifo.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    zel::test::SoundFile sound;
    ASSERT_TRUE (zel::test::readSoundFile (received, sound));
    EXPECT_EQ (sound.numFrames, 9600);
    // A nonzero peak across all 9600 frames shows that a note was rendered and not just silence.
    EXPECT_GT (sound.audio.getMagnitude (0, 9600), 0.0f);
}

TEST (OutputSafetyTest, StandardOutputReceivesAWavFile)
{
    const ScratchFolder scratch;
    const auto received = scratch.file ("received.wav");
    juce::ChildProcess process;
    // The shell receives the executable, the bundle and the destination as $0, $1 and $2, so paths
    // containing spaces arrive whole. exec replaces the shell with zelpad, and --out - sends the
    // WAV to standard output, which is redirected into received.wav.
    ASSERT_TRUE (process.start ({ "/bin/sh", "-c", "exec \"$0\" render --plugin \"$1\" --out - --samples 4800 --note 60:100 >\"$2\"",
                                  zel::test::zelpadExecutable().getFullPathName(), zel::test::builtBundle().getFullPathName(),
                                  received.getFullPathName() }));
    // A 60-second limit makes a hung render fail the test instead of blocking it.
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    ASSERT_EQ (process.getExitCode(), 0u);

    zel::test::SoundFile sound;
    ASSERT_TRUE (zel::test::readSoundFile (received, sound));
    EXPECT_EQ (sound.numFrames, 4800);
}

// The shell runs zelpad with its standard output closed (>&-) or on a terminal (script(1));
// what it printed on either stream, in the standard-error field.
zel::test::ZelpadResult runThroughShell (const juce::String& redirectedCommand)
{
    juce::ChildProcess process;
    zel::test::ZelpadResult result;
    // If the shell cannot start, the result is returned exactly as it was constructed.
    if (! process.start ({ "/bin/sh", "-c", redirectedCommand, zel::test::zelpadExecutable().getFullPathName(), zel::test::builtBundle().getFullPathName() }))
        return result;
    // All output is read before waiting, so a child that fills its pipe is never blocked on a
    // reader that has stopped reading.
    result.standardError = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    result.exitCode = static_cast<int> (process.getExitCode());
    return result;
}

TEST (OutputSafetyTest, AClosedStandardOutputOrATerminalIsRefused)
{
    // >&- closes descriptor 1 before exec, so zelpad starts with no standard output at all and
    // must exit with status 1.
    const auto closed = runThroughShell ("exec \"$0\" render --plugin \"$1\" --out - --samples 480 --note 60:100 >&-");
    EXPECT_EQ (closed.exitCode, 1);
    EXPECT_TRUE (closed.standardError.contains ("cannot write to standard output: it is closed")) << closed.standardError;

    // script runs the command under a pseudo-terminal and writes its typescript to /dev/null, so
    // zelpad's standard output is a terminal. Only a nonzero exit is required in this case.
    const auto terminal = runThroughShell ("script -qec \"'$0' render --plugin '$1' --out - --samples 480 --note 60:100\" /dev/null");
    EXPECT_NE (terminal.exitCode, 0);
    EXPECT_TRUE (terminal.standardError.contains ("will not write audio to a terminal")) << terminal.standardError;

    // The screenshot command has its own refusal, with wording for a picture rather than for
    // audio.
    const auto picture = runThroughShell ("script -qec \"'$0' screenshot --plugin '$1' --out -\" /dev/null");
    EXPECT_NE (picture.exitCode, 0);
    EXPECT_TRUE (picture.standardError.contains ("will not write a picture to a terminal")) << picture.standardError;
}

TEST (OutputSafetyTest, AReplacedOutputKeepsItsPermissions)
{
    const ScratchFolder scratch;
    const auto output = scratch.file ("private.wav");
    ASSERT_TRUE (output.replaceWithText ("old"));
    // This mode must be carried over to the new file. The mask with 07777 below keeps only the
    // permission bits, including the setuid, setgid and sticky bits.
    ASSERT_EQ (chmod (output.getFullPathName().toRawUTF8(), 0640), 0);

    const auto result = runZelpad (renderInto (output, { "--samples", "480", "--note", "60:100", "-q" }));
    ASSERT_EQ (result.exitCode, 0) << result.standardError;
    struct stat info
    {
    };
    ASSERT_EQ (stat (output.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777u, 0640u);
    // More than 100 bytes shows that audio replaced the three-byte text.
    EXPECT_GT (info.st_size, 100);
}

// Someone else's read-only file in a folder anyone may write to: zelpad, run as another user,
// must leave it alone. As root, the test runs zelpad as nobody.
TEST (OutputSafetyTest, AFileTheUserMayNotWriteIsNotReplaced)
{
    const ScratchFolder scratch;
    // Mode 0711 lets other users pass through this path to shared without being able to list it,
    // which matters when zelpad runs as nobody.
    ASSERT_EQ (chmod (scratch.file ({}).getFullPathName().toRawUTF8(), 0711), 0);
    const auto folder = scratch.file ("shared");
    ASSERT_TRUE (folder.createDirectory());
    // 01777 is world-writable with the sticky bit set, so anyone may create files here, but only a
    // file's owner may delete or rename it.
    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 01777), 0);
    const auto output = folder.getChildFile ("theirs.wav");
    ASSERT_TRUE (output.replaceWithText ("theirs"));
    // Mode 0444 leaves the file writable by no one, so zelpad must refuse it whoever it runs as.
    ASSERT_EQ (chmod (output.getFullPathName().toRawUTF8(), 0444), 0);

    auto arguments = renderInto (output, { "--samples", "480", "--note", "60:100" });
    juce::StringArray command;
    // Root may write anything, so setpriv switches the real and effective ids to nobody and drops
    // the supplementary groups.
    if (geteuid() == 0)
        command.addArray ({ "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups" });
    command.add (zel::test::zelpadExecutable().getFullPathName());
    command.addArray (arguments);

    juce::ChildProcess process;
    // Only standard error is captured, so the message checks below see nothing but diagnostics.
    ASSERT_TRUE (process.start (command, juce::ChildProcess::wantStdErr));
    const auto errors = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    // If the errors do not name the output, zelpad never reached the file as nobody, and the test
    // is skipped rather than failed.
    if (geteuid() == 0 && ! errors.contains ("theirs.wav"))
        GTEST_SKIP() << "nobody cannot run the build's zelpad here: " << errors;

    EXPECT_EQ (process.getExitCode(), 1u) << "a failure of the work, not of the arguments";
    EXPECT_TRUE (errors.contains ("theirs.wav") && errors.contains ("left as it was")) << errors;
    EXPECT_EQ (output.loadFileAsString(), "theirs");
    // Exactly one file may remain in shared, namely theirs.wav itself.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1) << "no temporary file left";
}

// The temporary name adds to the output's; a name as long as the file system takes still works.
TEST (OutputSafetyTest, AnOutputNameAsLongAsTheFileSystemTakesWorks)
{
    const ScratchFolder scratch;
    // 251 characters plus ".wav" makes 255 characters, so any temporary name derived from this one
    // must not simply grow longer.
    const auto output = scratch.file (juce::String::repeatedString ("n", 251) + ".wav");
    const auto result = runZelpad (renderInto (output, { "--samples", "480", "--note", "60:100", "-q" }));
    EXPECT_EQ (result.exitCode, 0) << result.standardError;
    EXPECT_TRUE (output.existsAsFile());
}

struct LoudRender
{
    // The name given to the instantiated case.
    const char* name;
    const char* fileName;
    // Flags appended after the shared loud arguments.
    std::vector<const char*> extra;
    const char* warning; // empty: none
};

// Parameterised over LoudRender, with the four cases listed where the suite is instantiated.
class ClippingTest : public ::testing::TestWithParam<LoudRender>
{
};

// Wherever full scale cuts the samples, in the file or in its decoder, the render says so.
TEST_P (ClippingTest, IsReportedForEveryFormatThatClipsAndTheFileStillWritten)
{
    const ScratchFolder scratch;
    const auto output = scratch.file (GetParam().fileName);
    // Drive and volume at the top of their ranges and two notes at velocity 127 make the render
    // loud. -q means that, in the FloatWav case, any text at all on standard error fails the test.
    auto arguments = renderInto (output, { "--param", "drive=1", "--param", "volume=6", "--samples", "24000", "--note", "48:127", "--note", "60:127", "--param", "attack=0.05", "-q" });
    for (const auto* argument : GetParam().extra)
        arguments.add (argument);

    const auto loud = runZelpad (arguments);

    EXPECT_EQ (loud.exitCode, 0) << loud.standardError;
    EXPECT_TRUE (output.existsAsFile());
    // An empty warning is the float WAV case, which stores samples beyond full scale as they are,
    // so nothing may be printed.
    if (juce::String (GetParam().warning).isEmpty())
        EXPECT_EQ (loud.standardError, "");
    else
        EXPECT_TRUE (loud.standardError.contains (GetParam().warning)) << loud.standardError;
}

// Wav16 and Flac24 expect the in-file clipping warning, OggVorbis expects the decoder warning, and
// FloatWav expects silence. The lambda names each case from its name field.
INSTANTIATE_TEST_SUITE_P (Zelpad,
                          ClippingTest,
                          ::testing::Values (LoudRender { "Wav16", "loud.wav", { "--bits", "16" }, "samples clipped at full scale (peak " },
                                             LoudRender { "Flac24", "loud.flac", {}, "samples clipped at full scale (peak " },
                                             LoudRender { "OggVorbis", "loud.ogg", {}, "samples beyond full scale, which decoders clip (peak " },
                                             LoudRender { "FloatWav", "loud.wav", {}, "" }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Into a pipe the WAV goes as it is made: a reader that stops early ends zelpad at once, as
// SIGPIPE ends any command, with nothing left behind; the length, when known, is in the header.
TEST (OutputSafetyTest, APipeGetsTheWavAsItIsMadeAndAReaderMayStopEarly)
{
    const ScratchFolder scratch;
    // A private TMPDIR ensures the emptiness check below sees only what this zelpad might have
    // left there.
    const auto temporary = scratch.file ("tmp");
    ASSERT_TRUE (temporary.createDirectory());

    // Days of audio: only an early end lets this finish.
    const auto stopped = runThroughShell ("{ TMPDIR='" + temporary.getFullPathName() + "' \"$0\" render -q --plugin \"$1\" --out - --seconds 100000; echo \"exit $?\" >&2; } | head -c 100 > /dev/null");
    EXPECT_EQ (stopped.exitCode, 0);
    // 141 is 128 + 13, the status a shell reports for a process ended by SIGPIPE.
    EXPECT_TRUE (stopped.standardError.contains ("exit 141")) << stopped.standardError;
    EXPECT_TRUE (temporary.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty()) << "nothing left in the temporary folder";

    // The first length is known before rendering. The second has no --samples, so its length is
    // only known once the note ends.
    for (const auto* length : { "--samples 4800 --note 60:100", "--note 60:100:0:2400" })
    {
        const auto received = scratch.file ("piped.wav");
        const auto piped = runThroughShell ("\"$0\" render -q --plugin \"$1\" --out - " + juce::String (length) + " | cat > '" + received.getFullPathName() + "'");
        ASSERT_EQ (piped.exitCode, 0) << piped.standardError;
        zel::test::SoundFile sound;
        ASSERT_TRUE (zel::test::readSoundFile (received, sound)) << length;
        EXPECT_EQ (sound.numChannels, 2) << length;
        // With --samples the frame count must be exact; otherwise only a lower bound is checked.
        if (juce::String (length).startsWith ("--samples"))
            EXPECT_EQ (sound.numFrames, 4800);
        else
            EXPECT_GT (sound.numFrames, 2400) << "the note and its tail";
    }
}

// Readers of a stream whose length zelpad does not know beforehand get every sample without a
// warning: sox (which warns when a header promises more than arrives) and libsndfile.
TEST (OutputSafetyTest, AStreamOfUnknownLengthIsReadWholeWithoutAWarning)
{
    const ScratchFolder scratch;
    const juce::String notes = "--note 60:100:0:2400";
    const auto reference = scratch.file ("reference.wav");
    // The same notes rendered into a file give the reference samples that both streamed copies
    // must match.
    ASSERT_EQ (runThroughShell ("\"$0\" render -q --plugin \"$1\" --out '" + reference.getFullPathName() + "' " + notes).exitCode, 0);
    zel::test::SoundFile expected;
    ASSERT_TRUE (zel::test::readSoundFile (reference, expected));
    ASSERT_GT (expected.numFrames, 2400);

    const auto raw = scratch.file ("received.f32");
    // sox reads the WAV from its standard input and writes raw interleaved 32-bit floats. Any text
    // it prints fails the next check.
    const auto sox = runThroughShell ("\"$0\" render -q --plugin \"$1\" --out - " + notes + " | sox -t wav - -t f32 '" + raw.getFullPathName() + "'");
    EXPECT_EQ (sox.exitCode, 0);
    EXPECT_EQ (sox.standardError, "") << "sox said something";
    juce::MemoryBlock bytes;
    ASSERT_TRUE (raw.loadFileAsData (bytes));
    // Each frame is two channels of four-byte floats, so 3000 frames would be 24000 bytes. No
    // frame may be missing or extra.
    ASSERT_EQ (static_cast<juce::int64> (bytes.getSize()), expected.numFrames * 2 * 4);
    const auto* samples = static_cast<const float*> (bytes.getData());
    // sox converts through samples of its own, within a step of 24-bit audio.
    for (int i = 0; i < expected.numFrames; ++i)
        ASSERT_NEAR (samples[2 * i], expected.audio.getSample (0, i), 1.0e-7f) << "frame " << i;

    const auto command = "'" + zel::test::zelpadExecutable().getFullPathName() + "' render -q --plugin '" + zel::test::builtBundle().getFullPathName() + "' --out - " + notes;
    // popen hands libsndfile a real pipe, one that cannot be seeked, carrying zelpad's standard
    // output.
    auto* pipe = popen (command.toRawUTF8(), "r");
    ASSERT_NE (pipe, nullptr);
    SF_INFO info {};
    // SF_FALSE leaves closing the descriptor to pclose.
    auto* stream = sf_open_fd (fileno (pipe), SFM_READ, &info, SF_FALSE);
    ASSERT_NE (stream, nullptr) << sf_strerror (nullptr);
    // There is room for one frame more than expected, so a stream carrying an extra frame would
    // show up in read.
    std::vector<float> frames (static_cast<size_t> (2 * (expected.numFrames + 1)));
    const auto read = sf_readf_float (stream, frames.data(), expected.numFrames + 1);
    sf_close (stream);
    // pclose returns zelpad's wait status, which is 0 only for a normal exit with status 0.
    EXPECT_EQ (pclose (pipe), 0);
    ASSERT_EQ (read, expected.numFrames);
    for (int i = 0; i < expected.numFrames; ++i)
        ASSERT_EQ (frames[static_cast<size_t> (2 * i + 1)], expected.audio.getSample (1, i)) << "frame " << i;
}

// zelpad started directly, so that the test holds its process ID for signals.
class RunningZelpad
{
public:
    // argv holds pointers into strings, which is complete before any pointer is taken and is not
    // changed afterwards, so the pointers stay valid through execv.
    explicit RunningZelpad (const juce::StringArray& arguments)
    {
        std::vector<std::string> strings { zel::test::zelpadExecutable().getFullPathName().toStdString() };
        for (const auto& argument : arguments)
            strings.push_back (argument.toStdString());
        std::vector<char*> argv;
        for (auto& string : strings)
            argv.push_back (string.data());
        argv.push_back (nullptr);

        // In the child, standard output goes to /dev/null and zelpad replaces the process, with
        // 127 reported if exec fails. A failed fork leaves pid at -1, which the destructor
        // ignores.
        pid = fork();
        if (pid == 0)
        {
            const auto quiet = open ("/dev/null", O_WRONLY);
            dup2 (quiet, STDOUT_FILENO);
            execv (argv[0], argv.data());
            _exit (127);
        }
    }

    // Kills and reaps a zelpad the test never waited for, so an assertion that returns early
    // leaves no process running and no zombie behind.
    ~RunningZelpad()
    {
        if (pid > 0 && ! finished)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    void send (int signalNumber) const { kill (pid, signalNumber); }

    // The exit status, or -1 when it ended by a signal it did not handle.
    int wait()
    {
        int status = 0;
        waitpid (pid, &status, 0);
        // Once the child has been reaped, its pid may be reused, so the destructor must not signal
        // it.
        finished = true;
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

private:
    pid_t pid = -1;
    bool finished = false;
};

// One signal, and the exit status zelpad must end with after receiving it: 128 plus the signal
// number, as shells report it.
struct Interruption
{
    const char* name;
    int signalNumber;
    int exitStatus;
};

class InterruptedRenderTest : public ::testing::TestWithParam<Interruption>
{
};

TEST_P (InterruptedRenderTest, LeavesNoTemporaryFileAndTheOldOutputUntouched)
{
    const ScratchFolder scratch;
    const auto output = scratch.file ("out.wav");
    ASSERT_TRUE (output.replaceWithText ("the output of an earlier render"));
    // Names present before the render; any name added afterwards counts as a leftover.
    const auto before = scratch.contents();

    // Some seconds of work in tiny blocks, into a file of less than 5 MB: it is still running when
    // the signal comes, and a small temporary folder holds it.
    RunningZelpad zelpad (renderInto (output, { "--rate", "8000", "--channels", "1", "--bits", "16", "--block", "2", "--samples", "2400000" }));
    // zelpad marks its temporary file for removal before it writes into it: once the file holds
    // audio, a signal finds it marked, however slowly the machine runs.
    const auto writing = [&] {
        // A new name whose size is nonzero is the temporary file, and it already holds audio.
        for (const auto& name : scratch.contents())
            if (! before.contains (name) && scratch.file (name).getSize() > 0)
                return true;
        return false;
    };
    // Polls every 20 ms for up to 60 s.
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (! writing() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (20);
    ASSERT_TRUE (writing()) << "the render never wrote into a temporary file";

    zelpad.send (GetParam().signalNumber);

    // A normal exit with the status in the table; -1 here means zelpad died from the signal
    // without handling it.
    EXPECT_EQ (zelpad.wait(), GetParam().exitStatus);
    EXPECT_EQ (scratch.contents(), before);
    EXPECT_EQ (output.loadFileAsString(), "the output of an earlier render");
}

INSTANTIATE_TEST_SUITE_P (Zelpad,
                          InterruptedRenderTest,
                          ::testing::Values (Interruption { "Sigint", SIGINT, 130 }, Interruption { "Sigterm", SIGTERM, 143 },
                                             Interruption { "Sighup", SIGHUP, 129 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A small file system of its own; mounting needs root, as CI has.
class TinyFileSystem
{
public:
    // Creates the mount point, then tries to mount a 256 KiB tmpfs on it. If the mount fails,
    // mounted stays false and the folder remains an ordinary empty directory.
    explicit TinyFileSystem (const juce::File& place) : folder (place)
    {
        folder.createDirectory();
        mounted = mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=256k") == 0;
    }

    // small is declared after scratch, so this unmount runs before the scratch folder is removed.
    ~TinyFileSystem()
    {
        if (mounted)
            umount (folder.getFullPathName().toRawUTF8());
    }

    bool isMounted() const { return mounted; }

private:
    juce::File folder;
    bool mounted = false;
};

TEST (OutputSafetyTest, ARenderLargerThanTheFreeSpaceIsRefusedBeforeItStarts)
{
    const ScratchFolder scratch;
    const TinyFileSystem small (scratch.file ("small"));
    if (! small.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";

    // Ten seconds of audio cannot fit in 256 KiB, so zelpad must refuse before it writes anything.
    const auto tooLarge = runZelpad (renderInto (scratch.file ("small/out.wav"), { "--seconds", "10" }));
    EXPECT_EQ (tooLarge.exitCode, 1);
    EXPECT_TRUE (tooLarge.standardError.contains ("not enough space")) << tooLarge.standardError;
    // The scratch listing must still be just small, as it was before the render.
    EXPECT_EQ (scratch.contents(), juce::StringArray ({ "small" }));

    // 4800 samples do fit, which shows the refusal came from the size of the render and not from
    // the tmpfs itself.
    const auto fits = runZelpad (renderInto (scratch.file ("small/out.wav"), { "--samples", "4800" }));
    EXPECT_EQ (fits.exitCode, 0) << fits.standardError;
}
} // namespace
