/*
 * Parameterised tests that run the render tool as a separate process against prepared inputs and
 * destinations, then check its exit code, its messages on stdout and stderr, the bytes and
 * metadata left at --out, and that the work folder holds nothing unexpected. Each test gets a
 * fresh temporary folder from the RenderToolTest fixture, whose helpers write the inputs with
 * WavBytes and start the tool through runRenderTool. Renders are read back with readWav and
 * compared sample by sample with firstDifference. A final test compares the child's peak resident
 * set for a short and a long input.
 */
#include "RenderToolRun.h"
#include "WavFiles.h"
#include "support/NonRegularFile.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace
{
using namespace quendle::testing;

constexpr int kFrames = 4800; // 0.1 s at 48 kHz, ends in a partial block

/** A temporary folder for one test: inputs, the folder --out points into, and the tool's logs. */
struct RenderToolTest : ::testing::Test
{
    // A name of its own: ctest runs the cases of this binary side by side.
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("quendle-render-tool-" + juce::Uuid().toString());
    // inputs holds what the test writes, work is where --out points so namesIn on it shows exactly
    // what the tool left, and logs receives stdout.txt and stderr.txt.
    juce::File inputs = root.getChildFile ("inputs"), work = root.getChildFile ("work"), logs = root.getChildFile ("logs");

    void SetUp() override
    {
        // Ends the test at once if any folder could not be made; && stops at the first failure.
        ASSERT_TRUE (inputs.createDirectory() && work.createDirectory() && logs.createDirectory());
    }

    // The framework's recursive delete passes over sockets; the standard library's does not.
    void TearDown() override
    {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all (root.getFullPathName().toStdString(), ignored);
    }

    std::string input (const std::string& name) const { return inputs.getChildFile (name).getFullPathName().toStdString(); }
    std::string output (const std::string& name) const { return work.getChildFile (name).getFullPathName().toStdString(); }

    ToolRun run (const std::vector<std::string>& args, ChildConditions conditions = {}) const
    {
        return runRenderTool (args, logs.getFullPathName().toStdString(), conditions);
    }

    /** A stereo 16-bit programme of kFrames frames at 48 kHz. */
    std::string programmeFile (const std::string& name, int frames = kFrames) const
    {
        const auto path = input (name);
        // WavBytes {} means 16-bit PCM, two channels, 48 kHz and true header sizes.
        writeBytes (path, WavBytes {}.make (programme (frames)));
        return path;
    }

    static juce::AudioBuffer<float> programme (int frames)
    {
        return makeBuffer ({ makeProgramme (frames, 48000.0, 1), makeProgramme (frames, 48000.0, 2) });
    }
};

juce::AudioBuffer<float> readRender (const std::string& path)
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
    // A file that does not exist or that readWav rejects gives a 0 by 0 buffer, so a later
    // frame-count check fails on 0 instead of reading nothing.
    if (! juce::File (path).existsAsFile() || ! quendle::tools::readWav (juce::File (path), samples, rate))
        samples.setSize (0, 0);
    return samples;
}

/** The first sample where two renders differ, or -1 when they are equal to the bit. */
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
        if (a.getSample (channel, i) != b.getSample (channel, i))
            return i;
    // When every shared sample matches but the lengths differ, the shorter length is reported:
    // 3000 against 4800 samples gives 3000.
    return a.getNumSamples() == b.getNumSamples() ? -1 : juce::jmin (a.getNumSamples(), b.getNumSamples());
}

template <typename Case>
std::string caseName (const ::testing::TestParamInfo<Case>& caseInfo)
{
    // gtest appends this to each instantiated test's name, so case names hold only letters and
    // digits.
    return caseInfo.param.name;
}

//==============================================================================
// What stands at --out and is not a file the tool may replace: left exactly as it was.
struct RefusedDestination
{
    const char* name;
    std::optional<NonRegularFile::Kind> kind; // none: a character device made with mknod (root only)
    const char* reason;
};

// Lets gtest print the case's name instead of the struct's raw bytes.
void PrintTo (const RefusedDestination& c, std::ostream* os) { *os << c.name; }

class RefusedDestinations : public RenderToolTest, public ::testing::WithParamInterface<RefusedDestination>
{
};

TEST_P (RefusedDestinations, AreLeftAsTheyWereWithAReasonAndExitFour)
{
    const auto& c = GetParam();
    const auto out = output ("out.wav");
    std::unique_ptr<NonRegularFile> thing;
    struct stat before {};

    if (c.kind.has_value())
    {
        thing = std::make_unique<NonRegularFile> (*c.kind, juce::File (out));
        ASSERT_TRUE (thing->made());
    }
    else
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "making a device node needs root";
        ASSERT_EQ (::mknod (out.c_str(), S_IFCHR | 0666, makedev (1, 7)), 0);
    }
    // lstat describes a link at --out itself, not what it points to.
    ASSERT_EQ (::lstat (out.c_str(), &before), 0);

    const auto result = run ({ "--in", programmeFile ("in.wav"), "--out", out });

    EXPECT_EQ (result.exitCode, 4) << result.err;
    EXPECT_NE (result.err.find (c.reason), std::string::npos) << result.err;
    struct stat after {};
    ASSERT_EQ (::lstat (out.c_str(), &after), 0);
    // Equal mode, inode and device number show that the thing at --out was neither replaced nor
    // recreated.
    EXPECT_EQ (after.st_mode, before.st_mode);
    EXPECT_EQ (after.st_ino, before.st_ino);
    EXPECT_EQ (after.st_rdev, before.st_rdev);
    // Only out.wav remains, so the tool left no temporary beside it; the input lives in inputs,
    // not in work.
    EXPECT_EQ (namesIn (work.getFullPathName().toStdString()), std::vector<std::string> { "out.wav" });
}

const RefusedDestination refusedDestinations[] = {
    { "emptyDirectory", NonRegularFile::Kind::emptyDirectory, "is a directory" },
    { "namedPipe", NonRegularFile::Kind::namedPipe, "is a pipe" },
    { "unixSocket", NonRegularFile::Kind::unixSocket, "is a socket" },
    { "linkToDevZero", NonRegularFile::Kind::linkToDevice, "is a device" },
    { "deviceNodeAsDevFull", std::nullopt, "is a device" },
};

INSTANTIATE_TEST_SUITE_P (RenderTool, RefusedDestinations, ::testing::ValuesIn (refusedDestinations), caseName<RefusedDestination>);

//==============================================================================
// A regular file at --out, or a link to one: replaced only by a complete render, never damaged.
struct FileDestination
{
    const char* name;
    bool throughSymlink;
    rlim_t fileSizeLimit; // bytes a process may write to one file; the render needs about 38 KB
    int expectedExit;
};

void PrintTo (const FileDestination& c, std::ostream* os) { *os << c.name; }

class FileDestinations : public RenderToolTest, public ::testing::WithParamInterface<FileDestination>
{
};

TEST_P (FileDestinations, HoldTheOldBytesOrTheWholeRenderAndNoTemporaryIsLeft)
{
    const auto& c = GetParam();
    const auto target = output ("target.wav");
    // 20000 bytes of 'q' cannot pass for a render, so a byte-for-byte match proves the file was
    // not touched.
    const std::string oldBytes (20000, 'q');
    ASSERT_TRUE (writeBytes (target, oldBytes));
    // Checked again after the run: a replaced file must keep the old file's permission bits.
    ASSERT_EQ (::chmod (target.c_str(), 0640), 0);
    auto out = target;
    if (c.throughSymlink)
    {
        out = output ("link.wav");
        // A relative link, so readlink later returns exactly "target.wav", which is 10 bytes.
        ASSERT_EQ (::symlink ("target.wav", out.c_str()), 0);
    }

    ChildConditions conditions;
    conditions.fileSizeLimit = c.fileSizeLimit;
    const auto result = run ({ "--in", programmeFile ("in.wav"), "--out", out }, conditions);

    EXPECT_EQ (result.exitCode, c.expectedExit) << result.err;
    if (c.expectedExit == 0)
    {
        // A render written through the link must land in target.wav with every input frame.
        EXPECT_EQ (readRender (target).getNumSamples(), kFrames);
    }
    else
    {
        EXPECT_TRUE (readBytes (target) == oldBytes) << "the file at --out was changed";
        EXPECT_NE (result.err.find ("is left as it was"), std::string::npos) << result.err;
    }

    struct stat info {};
    ASSERT_EQ (::stat (target.c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0640u);
    if (c.throughSymlink)
    {
        char linked[64] {};
        // readlink adds no terminator; the buffer starts zeroed and readlink may fill at most all
        // but its last byte, so EXPECT_STREQ sees a terminated string.
        EXPECT_EQ (::readlink (out.c_str(), linked, sizeof (linked) - 1), 10) << "the link is no longer a link";
        EXPECT_STREQ (linked, "target.wav");
    }
    const auto expectedNames = c.throughSymlink ? std::vector<std::string> { "link.wav", "target.wav" }
                                                : std::vector<std::string> { "target.wav" };
    EXPECT_EQ (namesIn (work.getFullPathName().toStdString()), expectedNames);
}

// 16384 bytes is below the render's size, so with SIGXFSZ ignored the tool's write fails part way
// and exit 4 is expected; RLIM_INFINITY leaves the child unlimited.
const FileDestination fileDestinations[] = {
    { "existingFileReplaced", false, RLIM_INFINITY, 0 },
    { "symlinkWrittenThrough", true, RLIM_INFINITY, 0 },
    { "diskFullPartWay", false, 16384, 4 },
    { "diskFullPartWayThroughSymlink", true, 16384, 4 },
};

INSTANTIATE_TEST_SUITE_P (RenderTool, FileDestinations, ::testing::ValuesIn (fileDestinations), caseName<FileDestination>);

//==============================================================================
// A render stopped by a signal while it writes leaves the old file and no temporary behind.
struct StoppingSignal
{
    const char* name;
    int number;
};

void PrintTo (const StoppingSignal& c, std::ostream* os) { *os << c.name; }

class StoppedRenders : public RenderToolTest, public ::testing::WithParamInterface<StoppingSignal>
{
};

TEST_P (StoppedRenders, LeaveTheOldFileAndNoTemporary)
{
    const auto target = output ("target.wav");
    const std::string oldBytes = "an earlier mix";
    ASSERT_TRUE (writeBytes (target, oldBytes));
    // 120 seconds of input keeps the tool writing long enough for the signal to arrive mid-render.
    const auto longInput = programmeFile ("long.wav", 120 * 48000);
    const auto folder = work.getFullPathName().toStdString();

    ChildConditions conditions;
    conditions.interruptSignal = GetParam().number;
    // Called from the parent's poll loop every 10 ms; the input sits in inputs, so a second name
    // in work can only be something the tool made.
    conditions.interruptWhen = [&] { return namesIn (folder).size() > 1; }; // the temporary is being written

    const auto result = run ({ "--in", longInput, "--out", target }, conditions);

    // killedBy equal to the signal means the process ended by that signal rather than exiting with
    // a code.
    EXPECT_EQ (result.killedBy, GetParam().number) << "exit " << result.exitCode << ": " << result.err;
    EXPECT_TRUE (readBytes (target) == oldBytes) << "the file at --out was changed";
    EXPECT_EQ (namesIn (folder), std::vector<std::string> { "target.wav" });
}

const StoppingSignal stoppingSignals[] = {
    { "interrupt", SIGINT },
    { "terminate", SIGTERM },
    { "hangUp", SIGHUP },
    { "brokenPipe", SIGPIPE },
};

INSTANTIATE_TEST_SUITE_P (RenderTool, StoppedRenders, ::testing::ValuesIn (stoppingSignals), caseName<StoppingSignal>);

//==============================================================================
// Inputs the tool cannot use get their own reason; inputs that promise more than they hold are
// rendered as far as they go, with a warning that gives both counts.
struct InputCase
{
    const char* name;
    std::function<std::string (const RenderToolTest&)> make; // returns the path to pass as --in
    int expectedExit;
    const char* message;
    int framesRendered; // for a render: how many frames the file really holds
    bool withoutRoot = false;
};

void PrintTo (const InputCase& c, std::ostream* os) { *os << c.name; }

class Inputs : public RenderToolTest, public ::testing::WithParamInterface<InputCase>
{
};

TEST_P (Inputs, AreToldTruthfullyAndRenderOnlyWhatIsThere)
{
    const auto& c = GetParam();
    const auto in = c.make (*this);

    ChildConditions conditions;
    // Root can read a file with mode 0, so for the permission error to appear the child must run
    // as nobody.
    conditions.withoutRoot = c.withoutRoot;
    const auto result = run ({ "--in", in, "--out", output ("out.wav") }, conditions);

    EXPECT_EQ (result.exitCode, c.expectedExit) << result.err;
    EXPECT_NE (result.err.find (c.message), std::string::npos) << result.err;
    if (c.expectedExit != 0)
    {
        // A rejected input must leave work empty: no out.wav and no temporary.
        EXPECT_EQ (namesIn (work.getFullPathName().toStdString()), std::vector<std::string> {});
        return;
    }

    // What was there renders exactly as the same frames in an honest file do.
    const auto honest = programmeFile ("honest.wav", c.framesRendered);
    ASSERT_EQ (run ({ "--in", honest, "--out", output ("honest-out.wav") }).exitCode, 0);
    const auto rendered = readRender (output ("out.wav")), expected = readRender (output ("honest-out.wav"));
    ASSERT_EQ (rendered.getNumSamples(), c.framesRendered);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (firstDifference (rendered, expected, ch), -1) << "channel " << ch;
}

std::string withBytes (const RenderToolTest& t, const std::string& name, const std::string& bytes)
{
    const auto path = t.input (name);
    writeBytes (path, bytes);
    return path;
}

// headerCutShort keeps 30 bytes, stopping inside the fmt chunk's 16-byte body (bytes 20 to 36);
// fileCutShort keeps the 44-byte header, 3000 frames of 4 bytes and 2 bytes of an incomplete
// frame; threeChannels repeats the buffer's second channel as its third.
const InputCase inputCases[] = {
    { "missingFile", [] (const RenderToolTest& t) { return t.input ("absent.wav"); }, 3, "no such file", 0 },
    { "textFile", [] (const RenderToolTest& t) { return withBytes (t, "notes.wav", "Take 3: too loud in the chorus.\n"); },
      3, "not a WAV file", 0 },
    { "headerCutShort",
      [] (const RenderToolTest& t) { return withBytes (t, "cut.wav", WavBytes {}.make (t.programme (10)).substr (0, 30)); },
      3, "header is cut short", 0 },
    { "float64",
      [] (const RenderToolTest& t)
      { return withBytes (t, "f64.wav", WavBytes { 3, 2, 48000, 64 }.make (t.programme (kFrames))); },
      3, "64-bit float", 0 },
    { "threeChannels",
      [] (const RenderToolTest& t) { return withBytes (t, "three.wav", WavBytes { 1, 3 }.make (t.programme (kFrames))); },
      3, "mono or stereo; it has 3 channels", 0 },
    { "unreadable",
      [] (const RenderToolTest& t)
      {
          const auto path = t.programmeFile ("locked.wav");
          ::chmod (path.c_str(), 0);
          return path;
      },
      3, "cannot be read (Permission denied)", 0, true },
    { "dataSizeLies",
      [] (const RenderToolTest& t)
      {
          WavBytes lying;
          // 0x7ffffff0 is 2147483632 bytes, which at 4 bytes per stereo 16-bit frame is the
          // 536870908 frames the message expects.
          lying.dataSize = 0x7ffffff0;
          return withBytes (t, "lying.wav", lying.make (t.programme (kFrames)));
      },
      0, "the header claims 536870908 frames, the file holds 4800", kFrames },
    { "riffAndDataSizesAllOnes",
      [] (const RenderToolTest& t)
      {
          WavBytes lying;
          // 0xffffffff bytes over 4 bytes per frame gives 1073741823 frames with the remainder
          // dropped; the RIFF size is false too.
          lying.riffSize = lying.dataSize = 0xffffffff;
          return withBytes (t, "ones.wav", lying.make (t.programme (kFrames)));
      },
      0, "the header claims 1073741823 frames, the file holds 4800", kFrames },
    { "fileCutShort",
      [] (const RenderToolTest& t)
      { return withBytes (t, "short.wav", WavBytes {}.make (t.programme (kFrames)).substr (0, 44 + 3000 * 4 + 2)); },
      0, "the header claims 4800 frames, the file holds 3000", 3000 },
};

INSTANTIATE_TEST_SUITE_P (RenderTool, Inputs, ::testing::ValuesIn (inputCases), caseName<InputCase>);

//==============================================================================
struct CommandLine
{
    const char* name;
    std::vector<std::string> args; // "IN" stands for a 48 kHz stereo input file
    int expectedExit;
    const char* expectedOut; // text on stdout, or nullptr
    const char* expectedErr; // text on stderr, or nullptr when stderr must stay empty
};

void PrintTo (const CommandLine& c, std::ostream* os) { *os << c.name; }

class CommandLines : public RenderToolTest, public ::testing::WithParamInterface<CommandLine>
{
};

TEST_P (CommandLines, AreReadStrictlyAndAnsweredOnTheRightStream)
{
    const auto& c = GetParam();
    auto args = c.args;
    // Each "IN" rewrites the same in.wav, so the word can appear more than once.
    for (auto& arg : args)
        if (arg == "IN")
            arg = programmeFile ("in.wav");

    const auto result = run (args);

    EXPECT_EQ (result.exitCode, c.expectedExit) << result.out << result.err;
    if (c.expectedOut != nullptr)
    {
        EXPECT_NE (result.out.find (c.expectedOut), std::string::npos) << result.out;
    }
    if (c.expectedErr != nullptr)
    {
        EXPECT_NE (result.err.find (c.expectedErr), std::string::npos) << result.err;
    }
    else
    {
        // A null expectedErr requires stderr to be empty, not merely to hold anything at all.
        EXPECT_EQ (result.err, "");
    }
    // Whatever the exit code, "error" must never appear on stdout: errors belong on stderr.
    EXPECT_EQ (result.out.find ("error"), std::string::npos) << result.out;
}

const CommandLine commandLines[] = {
    { "helpOnStdoutWithExitCodes", { "--help" }, 0, "  4  the output cannot be written", nullptr },
    { "blockWithTrailingLetters", { "--in", "IN", "--block", "12abc" }, 2, nullptr, "--block wants a whole number" },
    { "rateWithUnit", { "--rate", "48k" }, 2, nullptr, "--rate wants a number" },
    { "rateAgainstTheInputsRate", { "--in", "IN", "--rate", "44100" }, 2, nullptr, "the tool does not resample" },
    { "settingWithTrailingLetters", { "--in", "IN", "--set", "QNDL_FET_DRIVE=3x" }, 2, nullptr, "is not a value" },
    { "bypassSaysSoInsteadOfFigures", { "--in", "IN", "--set", "Bypass=1" }, 0,
      "gain reduction: none, the plug-in is bypassed", nullptr },
};

INSTANTIATE_TEST_SUITE_P (RenderTool, CommandLines, ::testing::ValuesIn (commandLines), caseName<CommandLine>);

//==============================================================================
// With "In" off the plug-in passes its input, delayed by its latency when "HQ" is on: an aligned
// render gives back the input itself, first sample to last.
struct AlignedCase
{
    const char* name;
    int numChannels;
    const char* blockSize;
};

void PrintTo (const AlignedCase& c, std::ostream* os) { *os << c.name; }

class HqRenders : public RenderToolTest, public ::testing::WithParamInterface<AlignedCase>
{
};

TEST_P (HqRenders, LineUpWithTheInputAndKeepItsLength)
{
    const auto& c = GetParam();
    const auto source = programme (kFrames);
    const auto in = input ("in.wav");
    // 32-bit float input holds the source samples exactly, so the output can be compared bit for
    // bit; with one channel only the source's first channel is written.
    ASSERT_TRUE (writeBytes (in, WavBytes { 3, c.numChannels, 48000, 32 }.make (source)));

    const auto result = run ({ "--in", in, "--out", output ("out.wav"), "--block", c.blockSize, "--set", "QNDL_HQ=1",
                               "--set", "QNDL_IN=0" });

    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("latency:   49 samples after prepare"), std::string::npos) << result.out;
    const auto rendered = readRender (output ("out.wav"));
    ASSERT_EQ (rendered.getNumSamples(), kFrames);
    for (int ch = 0; ch < 2; ++ch)
    {
        // Output channel ch is compared with input channel min(ch, numChannels - 1), so a mono
        // input must appear on both output channels.
        const auto expected = makeBuffer ({ channelOf (source, juce::jmin (ch, c.numChannels - 1)) });
        const auto outputChannel = makeBuffer ({ channelOf (rendered, ch) });
        EXPECT_EQ (firstDifference (outputChannel, expected, 0), -1) << "channel " << ch;
    }
}

// Block sizes 17 and 4096 lie on either side of the 49-sample latency checked above.
const AlignedCase alignedCases[] = {
    { "stereoBlocksOf512", 2, "512" },
    { "stereoBlocksLongerThanTheLatency", 2, "4096" },
    { "stereoBlocksShorterThanTheLatency", 2, "17" },
    { "monoBlocksOf300", 1, "300" },
};

INSTANTIATE_TEST_SUITE_P (RenderTool, HqRenders, ::testing::ValuesIn (alignedCases), caseName<AlignedCase>);

//==============================================================================
TEST_F (RenderToolTest, PeakMemoryDoesNotGrowWithTheInputsLength)
{
    // The two runs differ only in length, so any rise in peak resident set between them is memory
    // that grows with the input.
    const int shortFrames = 20 * 48000, longFrames = 200 * 48000;
    const auto shortRun = run ({ "--in", programmeFile ("short.wav", shortFrames), "--out", output ("short-out.wav") });
    const auto longRun = run ({ "--in", programmeFile ("long.wav", longFrames), "--out", output ("long-out.wav") });

    ASSERT_EQ (shortRun.exitCode, 0) << shortRun.err;
    ASSERT_EQ (longRun.exitCode, 0) << longRun.err;
    ASSERT_EQ (readRender (output ("long-out.wav")).getNumSamples(), longFrames);

    // Ten times the input: 69 MB more of it in float, twice that with the output held too.
    const long growthKb = longRun.peakRssKb - shortRun.peakRssKb;
    // The limit is 8 * 1024 kB, far below the growth that holding the whole input would cause.
    EXPECT_LT (growthKb, 8 * 1024) << "peak RSS " << shortRun.peakRssKb << " kB for 20 s, " << longRun.peakRssKb
                                   << " kB for 200 s";
}
} // namespace
