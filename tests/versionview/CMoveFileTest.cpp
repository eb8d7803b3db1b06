// Tests of the Move File dialog: what it offers and which targets it refuses.
#include "CMoveFile.h"

#include "BaselineFiles.h"
#include "ScriptedPrompt.h"
#include "RepositoryHome.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

QStringList items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

class CMoveFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Version "docs" sits beside baseline "docs" in the same database. "frozen" is locked so
        // the refusal test can pick it.
        const std::string db = t.data();
        for (const char* repo : {"docs", "archive", "Zeta", "alpha"})
            t.addVersion(db, RepositoryKind::Version, repo, "plan.doc", "x", "");
        for (const char* repo : {"release", "docs", "frozen"})
            t.addVersion(db, RepositoryKind::Baseline, repo, "other.doc", "x", "");
        ASSERT_EQ(LockBaseline(db, "frozen"), 0);
        // Things in the folder that are no stores.
        writeFileBytes(db + "/notes.txt", "");
        writeFileBytes(db + "/old.cag.bak", "");
        std::filesystem::create_directory(db + "/folder.cag");

        projects = t.makeDatabase("projects");
        t.addVersion(projects, RepositoryKind::Version, "docs", "a.doc", "x", "");
        hidden = t.makeDatabase("hidden");
        t.addVersion(hidden, RepositoryKind::Version, "secret", "a.doc", "x", "");

        request.srcRepository = "docs";
        request.srcKind = RepositoryKind::Version;
        request.versionName = "plan.doc";
        request.srcDataBase = "Default DataBase";
        request.srcBase = db + "/docs";
        // Hidden's third field is false, and the combo test expects it to be left out of the
        // database combo.
        request.dataBases = {{"Default DataBase", db, true}, {"projects", projects, true}, {"Hidden", hidden, false}};
    }

    RepositoryHome t{{.temp = false}};   // temp/ is made by what extracts a version
    std::string projects;
    std::string hidden;
    CMoveFile::Request request;
};

}  // namespace

TEST_F(CMoveFileTest, OffersShownDatabasesAndOtherRepositoriesSorted)
{
    CMoveFile dialog(nullptr, request);
    EXPECT_EQ(dialog.windowTitle(), "Move File");
    EXPECT_EQ(items(dialog.dataBaseCombo()), (QStringList{"Default DataBase", "projects"}));
    EXPECT_EQ(dialog.dataBaseCombo()->currentText(), "Default DataBase");
    EXPECT_TRUE(dialog.versionRadio()->isChecked());
    // The source is left out; only regular .cag files count; the first in order is chosen.
    EXPECT_EQ(items(dialog.repositoryCombo()), (QStringList{"alpha", "archive", "Zeta"}));
    EXPECT_EQ(dialog.repositoryCombo()->currentIndex(), 0);

    // The same name of the other kind, or in another database, is offered.
    dialog.baselineRadio()->click();
    EXPECT_EQ(dialog.target().kind, RepositoryKind::Baseline);
    // Baseline "docs" is offered because only the version "docs" is the source.
    EXPECT_EQ(items(dialog.repositoryCombo()), (QStringList{"docs", "frozen", "release"}));
    dialog.versionRadio()->click();
    dialog.dataBaseCombo()->setCurrentIndex(1);
    EXPECT_EQ(dialog.target().dataBase, "projects");
    EXPECT_EQ(dialog.target().folder, projects);
    // A "docs" in another database is offered, since the source is the one in the default
    // database.
    EXPECT_EQ(items(dialog.repositoryCombo()), (QStringList{"docs"}));

    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const MoveTarget target = dialog.target();
    EXPECT_EQ(target.kind, RepositoryKind::Version);
    EXPECT_EQ(target.folder, projects);
    EXPECT_EQ(target.repository, "docs");
}

TEST_F(CMoveFileTest, StartsOnTheSourceKindAndOkNeedsARepository)
{
    request.srcKind = RepositoryKind::Baseline;
    request.srcRepository = "release";
    CMoveFile dialog(nullptr, request);
    EXPECT_TRUE(dialog.baselineRadio()->isChecked());
    EXPECT_EQ(items(dialog.repositoryCombo()), (QStringList{"docs", "frozen"}));

    dialog.dataBaseCombo()->setCurrentIndex(1);   // projects has no baseline
    EXPECT_EQ(dialog.repositoryCombo()->count(), 0);
    ScriptedPrompt prompt;
    // With no repository listed, OK neither accepts nor shows a message.
    dialog.okButton()->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.messages().isEmpty());
    dialog.cancelButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(CMoveFileTest, RefusedBaselinesKeepTheDialogOpen)
{
    // frozen and docs list plan.doc and docs already holds a version of it, while release does not
    // list it. Each refusal has its own cause.
    ASSERT_EQ(AppendToBaselineList(baseline_list_path(t.data(), "frozen"), "plan.doc"), 0);
    ASSERT_EQ(AppendToBaselineList(baseline_list_path(t.data(), "docs"), "plan.doc"), 0);
    t.addVersion(t.data(), RepositoryKind::Baseline, "docs", "plan.doc", "y", "");
    ScriptedPrompt prompt;
    CMoveFile dialog(nullptr, request);
    dialog.baselineRadio()->click();

    const std::pair<QString, QString> refusals[] = {
        {"frozen", "The baseline repository frozen has been locked!"},
        {"release", "The file is not in this baseline's pre-defined files list!"},
        {"docs", "The file is already in this baseline repository!"},
    };
    // Each refusal shows one error box and keeps the dialog open, so the next name can be tried on
    // the same dialog.
    for (const auto& [name, text] : refusals) {
        SCOPED_TRACE(name.toStdString());
        prompt.clear();
        dialog.repositoryCombo()->setCurrentText(name);
        dialog.okButton()->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(prompt.messages().size(), 1);
        EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
        EXPECT_EQ(prompt.messages()[0].icon, Prompt::Icon::Error);
        EXPECT_EQ(prompt.messages()[0].text, text);
    }
    // The checks only read: no list or store was made for the refused ones.
    EXPECT_EQ(RepositoryHome::records(t.data(), RepositoryKind::Baseline, "docs").size(), 2u);

    // Once release lists plan.doc, the same choice is accepted.
    ASSERT_EQ(AppendToBaselineList(baseline_list_path(t.data(), "release"), "plan.doc"), 0);
    dialog.repositoryCombo()->setCurrentText("release");
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.target().kind, RepositoryKind::Baseline);
    EXPECT_EQ(dialog.target().repository, "release");
}
