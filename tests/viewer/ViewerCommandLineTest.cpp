// quorix-viewer as a Unix program: its command line, what it says when
// something is wrong, the script protocol's answers to commands it cannot
// do, and the text a person at a terminal sees.

#include "viewer/ViewerSession.h"

namespace {

using namespace viewer_testing;

const std::string kTryHelp = "Try 'quorix-viewer --help' for more information.";

TEST(ViewerCommandLine, AUsageErrorIsOneLineAndWhereHelpIs)
{
    PhotoFolder photos;
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        { { "--frob", photos.dir.path() }, "quorix-viewer: unknown option '--frob'" },
        { { "--device", "banana", photos.dir.path() }, "quorix-viewer: --device: 'banana' is not phone, tablet or an idiom number" },
        { { "--system", "seven", photos.dir.path() }, "quorix-viewer: --system: 'seven' is not a version such as 7.1.2" },
        { { "--system", "7..1", photos.dir.path() }, "quorix-viewer: --system: '7..1' is not a version such as 7.1.2" },
        { { "--script" }, "quorix-viewer: no photo or folder given" },
        { { "--script", "--serve", photos.dir.path() }, "quorix-viewer: --script and --serve cannot be used together" },
        { { "--port", "8080", photos.dir.path() }, "quorix-viewer: --port needs --serve" },
        { { "--listen", "0.0.0.0", photos.dir.path() }, "quorix-viewer: --listen needs --serve" },
        { { "--no-browser", photos.dir.path() }, "quorix-viewer: --no-browser needs --serve" },
        { { "--serve", "--port", "70000", photos.dir.path() }, "quorix-viewer: --port: 70000 is not a port number (0 to 65535)" },
        { { "--map-tiles", "https://t.example/{z}/{x}/{y}.png", photos.dir.path() }, "quorix-viewer: --map-tiles needs --serve" },
        { { "--serve", "--map-tiles", "https://t.example/{z}/{x}.png", photos.dir.path() },
            "quorix-viewer: --map-tiles: 'https://t.example/{z}/{x}.png' is not an http or https address with {z}, {x} and {y}" },
        { { "--serve", "--map-tiles", "file:///tiles/{z}/{x}/{y}.png", photos.dir.path() },
            "quorix-viewer: --map-tiles: 'file:///tiles/{z}/{x}/{y}.png' is not an http or https address with {z}, {x} and {y}" },
        { { "--serve", "--map-tiles", "https://t.example/{z}/{x}/{y}.png\"onload=\"", photos.dir.path() },
            "quorix-viewer: --map-tiles: 'https://t.example/{z}/{x}/{y}.png\"onload=\"' is not an http or https address with {z}, {x} and {y}" },
        // A field the map cannot fill, or a user in the address: the map would stay blank.
        { { "--serve", "--map-tiles", "https://t.example/{z}/{x}/{y}.png?key={foo}", photos.dir.path() },
            "quorix-viewer: --map-tiles: 'https://t.example/{z}/{x}/{y}.png?key={foo}' is not an http or https address with {z}, {x} and {y}" },
        { { "--serve", "--map-tiles", "https://me:secret@t.example/{z}/{x}/{y}.png", photos.dir.path() },
            "quorix-viewer: --map-tiles: 'https://me:secret@t.example/{z}/{x}/{y}.png' is not an http or https address with {z}, {x} and {y}" },
        { { "--serve", "--map-tiles", "https://t.example/{z}/{x}/{y}{.png", photos.dir.path() },
            "quorix-viewer: --map-tiles: 'https://t.example/{z}/{x}/{y}{.png' is not an http or https address with {z}, {x} and {y}" },
    };
    for (const auto& usage : cases) {
        SCOPED_TRACE(usage.message);
        auto result = runViewer(usage.arguments, "show\n");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(lines(result.err), (std::vector<std::string> { usage.message, kTryHelp }));
    }

    auto help = runViewer({ "--help" }, "");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--library-dir"), std::string::npos);
    EXPECT_NE(help.out.find("tap TEXT"), std::string::npos) << "the help lists the commands";
}

TEST(ViewerCommandLine, PathsThatGiveNoPhotoAreNamedWithTheReason)
{
    PhotoFolder photos;
    fixtures::TempDir empty;
    const std::string missing = photos.file("missing.jpg");

    // The others are shown; the status says something was wrong.
    Session some = runScript({ missing, photos.file("b.jpg"), empty.path() }, { "show" });
    EXPECT_EQ(some.status, 1);
    EXPECT_EQ(lines(some.err), (std::vector<std::string> {
                                   "quorix-viewer: " + missing + ": No such file or directory",
                                   "quorix-viewer: " + empty.path() + ": no image files in this folder",
                               }));
    ASSERT_EQ(some.answers.size(), 1u);
    EXPECT_EQ(findLayer(some.answers[0], "viewer")->at("text"), "1 of 1");

    Session none = runScript({ missing }, { "show" });
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.answers.empty());
    EXPECT_EQ(lines(none.err).back(), "quorix-viewer: no photos to show");
}

TEST(ViewerCommandLine, EveryCommandGetsOneAnswerEvenWhenItCannotBeDone)
{
    PhotoFolder photos;
    fixtures::TempDir noLibraries;
    Session session = runScript({ "--library-dir", noLibraries.path(), photos.dir.path() },
        { "", "frobnicate", "tap", "tap Nothing Here", "show extra", "open x", "open 9", "   ", "tap Share", "back", "outside",
            "tap Cancel", "pasteboard", std::string("fr'o\0b x", 8), std::string("tap Sh\0are\\", 11), "quit", "show" });
    EXPECT_EQ(session.status, 0) << session.err;
    const std::vector<json> expected {
        { { "ok", false }, { "error", "unknown command 'frobnicate'; 'help' lists the commands" } },
        { { "ok", false }, { "error", "tap needs the text of a control" } },
        { { "ok", false }, { "error", "no control \"Nothing Here\" on screen; visible: \"1 of 3\", \"Photos\", \"a.jpg\", \"Share\", \"Delete\"" } },
        { { "ok", false }, { "error", "show takes no argument" } },
        { { "ok", false }, { "error", "not a photo number: 'x'" } },
        { { "ok", false }, { "error", "the viewer is already open; close it first" } },
        { { "ok", true } },
        { { "ok", false }, { "error", "cannot go back: the modal screen on top shows a single screen" } },
        { { "ok", false }, { "error", "nothing on screen to tap outside of: no edit menu or popover" } },
        { { "ok", true } },
        { { "ok", true }, { "string", nullptr } },
        // Quoted whole, whatever bytes the command holds.
        { { "ok", false }, { "error", "unknown command 'fr\\'o\\x00b'; 'help' lists the commands" } },
        { { "ok", false }, { "error", "no control \"Sh\\x00are\\\\\" on screen; visible: \"1 of 3\", \"Photos\", \"a.jpg\", \"Share\", \"Delete\"" } },
        { { "ok", true } },
    };
    EXPECT_EQ(session.answers, expected);
}

TEST(ViewerCommandLine, LostOutputIsAnError)
{
    PhotoFolder photos;
    fixtures::TempDir home;
    testing_support::ChildSetup setup;
    setup.standardOutput = "/dev/full";
    auto result = testing_support::runProgramWithInput(fixtures::writeFile(home.path(), "commands.txt", "show\n"), kViewer,
        { "--script", photos.dir.path() }, sessionEnvironment(home), setup);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quorix-viewer: write error: No space left on device\n");
}

// Without --script: the screen as text, at the start and after each command.
TEST(ViewerCommandLine, APersonSeesTheScreenAsTextAfterEachCommand)
{
    PhotoFolder photos;
    fixtures::TempDir noLibraries;
    auto result = runViewer({ "--system", "6.1.6", "--library-dir", noLibraries.path(), photos.dir.path() }, "tap Share\nfrob\npasteboard\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "quorix-viewer: unknown command 'frob'; 'help' lists the commands\n");
    const std::string viewer = "viewer: 1 of 3\n"
                               "  navigationBar: \"1 of 3\" [Photos]\n"
                               "  view: (a.jpg)\n"
                               "  toolbar: [Share] [Delete]\n";
    EXPECT_EQ(result.out, viewer + viewer
            + "modal: Share\n"
              "  navigationBar: \"Share\" [Cancel]\n"
              "  button: Copy File Path\n"
              "(the pasteboard is empty)\n");
}

} // namespace
