// Start-up of the application object: the home check and the single-instance rule.
#include "AppTestSupport.h"
#include "CMainFrame.h"
#include "CQuilletApp.h"
#include "Home.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

// Each case gives FENNIMO_HOME a bad value: unset (nullopt), empty, a path that does not exist, a
// plain file, or "/" followed by 1100 letters. Start-up must return Failed, build no frame, and
// show exactly one ERROR! message whose text is home_status_text of the expected status.
TEST(QuilletApp, BadHomeIsReportedAndNothingIsCreated)
{
    // All cases share one runtime folder and one registry folder, so one case's start-up cannot
    // leave anything behind that changes the next case.
    TempDir scratch, runtime, registry;
    ScopedEnv reg("TESSALY_REGISTRY_DIR", registry.path());
    writeFileBytes(scratch.file("plain-file"), "x");
    struct { std::optional<std::string> value; HomeStatus status; } cases[] = {
        {std::nullopt, HomeStatus::Unset},
        {std::string(), HomeStatus::Empty},
        {scratch.file("missing"), HomeStatus::NotAFolder},
        {scratch.file("plain-file"), HomeStatus::NotAFolder},
        {"/" + std::string(1100, 'a'), HomeStatus::TooLong},
    };
    for (const auto& c : cases) {
        ScopedEnv env("FENNIMO_HOME", c.value);
        ScriptedPrompt prompt;
        CQuilletApp app(QString::fromStdString(runtime.path()));
        EXPECT_EQ(app.initInstance(), CQuilletApp::StartResult::Failed);
        EXPECT_EQ(app.mainFrame(), nullptr);
        ASSERT_EQ(prompt.messages().size(), 1);
        EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
        EXPECT_EQ(prompt.messages()[0].text.toStdString(), home_status_text(c.status));
    }
    // A failed start leaves the home untouched: it creates no missing folder and does not rewrite
    // the plain file.
    EXPECT_FALSE(fileExists(scratch.file("missing")));
    EXPECT_EQ(readFileBytes(scratch.file("plain-file")), "x");
}

// Both instances are given the same runtime folder. That shared folder is what lets the second
// start find the first, and it finds the first even when the first frame is hidden.
TEST(QuilletApp, SecondStartRaisesTheHiddenFirstAndEnds)
{
    TestHome home;
    TempDir runtime;
    ScopedEnv env("FENNIMO_HOME", home.root());
    ScopedEnv reg("TESSALY_REGISTRY_DIR", home.registryFolder());

    CQuilletApp first(QString::fromStdString(runtime.path()));
    ASSERT_EQ(first.initInstance(), CQuilletApp::StartResult::Run);
    CMainFrame* frame = first.mainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->state().firstStart, 1);
    // The frame is hidden before the second start so that the raise can be seen as the frame
    // becoming visible again.
    frame->hide();

    ScriptedPrompt prompt;
    CQuilletApp second(QString::fromStdString(runtime.path()));
    EXPECT_EQ(second.initInstance(), CQuilletApp::StartResult::AlreadyRunning);
    EXPECT_EQ(second.mainFrame(), nullptr);
    EXPECT_TRUE(prompt.calls().isEmpty());
    // The raise is polled with waitFor and is not checked at once, because it only shows after the
    // first instance has handled the second start's request.
    EXPECT_TRUE(waitFor([&] { return frame->isVisible(); }));
}
