// Tests of explorer-host's window: the files it lists and what its context menu hands the
// registered handler, down to the check-in program's command line.
#include "ExplorerWindow.h"
#include "FakeHome.h"
#include "ProcessRun.h"
#include "Registry.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ExplorerHostWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(runProgram({REGSVR_PROGRAM, RILOSHELLEX_LIBRARY}).exitCode, 0);
        ASSERT_EQ(Registry().setString(RegRoot::ClassesRoot, "*\\shellex\\ContextMenuHandlers\\Fennimo", "",
                                       "{A516D459-F9BF-489C-951D-0E63AF587D10}"),
                  REG_OK);
    }

    // Chooses "Check into Quillet" in the context menu of the window's selection; the arguments
    // Stowlet was started with.
    std::optional<std::vector<std::string>> checkIn(ExplorerWindow& window)
    {
        ::unlink(m_home.record("Stowlet").c_str());
        const std::unique_ptr<QMenu> menu = window.contextMenu();
        if (!menu)
            return std::nullopt;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Check into Quillet")) {
                action->trigger();
                return m_home.arguments("Stowlet", 10);
            }
        }
        ADD_FAILURE() << "no item \"Check into Quillet\"";
        return std::nullopt;
    }

    static void selectOnly(ExplorerWindow& window, int row)
    {
        window.fileList()->clearSelection();
        window.fileList()->item(row)->setSelected(true);
    }

    TempDir m_registryDir;
    ScopedEnv m_registryVar{"TESSALY_REGISTRY_DIR", m_registryDir.path()};
    FakeHome m_home;
    ScopedEnv m_homeVar{"FENNIMO_HOME", m_home.path()};
};

TEST_F(ExplorerHostWindow, ANameThatIsNotUtf8IsListedAndCheckedInByItsOwnBytes)
{
    // 0xFF 0xFE is no UTF-8: shown, it decodes to two replacement marks, and a file whose name is
    // those marks is another file that must not be taken for it.
    const std::string folder = m_home.path() + "/temp";
    const std::string notUtf8 = "\xff\xfe.txt";
    const std::string twin = QFile::decodeName(QByteArray::fromStdString(notUtf8)).toStdString();
    ASSERT_EQ(twin, "\xef\xbf\xbd\xef\xbf\xbd.txt");
    const std::string names[] = {"plain.txt", twin, notUtf8};   // in the byte order of the names
    for (const std::string& name : names)
        ASSERT_TRUE(writeFileBytes(folder + "/" + name, name));

    ExplorerWindow window({folder});
    ASSERT_EQ(window.fileList()->count(), 3);
    for (int row = 0; row < 3; ++row) {
        const std::string& name = names[row];
        SCOPED_TRACE(row);
        const std::string path = folder + "/" + name;
        EXPECT_EQ(window.fileList()->item(row)->text(), QFile::decodeName(QByteArray::fromStdString(name)));
        selectOnly(window, row);
        EXPECT_EQ(window.selectedPaths(), std::vector<std::string>{path});
        EXPECT_EQ(checkIn(window), (std::vector<std::string>{"-f", path}));
    }

    // The same file named on the command line.
    const std::string path = folder + "/" + notUtf8;
    ExplorerWindow single({path});
    ASSERT_EQ(single.fileList()->count(), 1);
    EXPECT_EQ(single.fileList()->item(0)->text(), QFile::decodeName(QByteArray::fromStdString(notUtf8)));
    selectOnly(single, 0);
    EXPECT_EQ(checkIn(single), (std::vector<std::string>{"-f", path}));
}

// A place is named as given: ".." after a symbolic link leads where the link leads, not where
// the text seems to.
TEST_F(ExplorerHostWindow, APlaceThroughALinkIsTheFileTheLinkLeadsTo)
{
    const std::string folder = m_home.path() + "/temp";
    ASSERT_EQ(::mkdir((folder + "/real").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((folder + "/real/inner").c_str(), 0777), 0);
    ASSERT_EQ(::symlink("real/inner", (folder + "/link").c_str()), 0);
    ASSERT_TRUE(writeFileBytes(folder + "/real/x.txt", "through the link"));
    ASSERT_TRUE(writeFileBytes(folder + "/x.txt", "beside the link"));

    ExplorerWindow window({folder + "/./link/../x.txt"});
    ASSERT_EQ(window.fileList()->count(), 1);
    selectOnly(window, 0);
    const std::vector<std::string> paths = window.selectedPaths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], folder + "/link/../x.txt");
    EXPECT_EQ(readFileBytes(paths[0]), "through the link");
}

}  // namespace
