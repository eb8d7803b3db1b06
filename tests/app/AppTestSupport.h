// Shared pieces of the main program's tests: environment overrides, a prepared home folder and the
// fixture and helpers of the tests that drive the main frame.
#pragma once
#include "ScopedEnv.h"
#include "TempHome.h"

#include <QObject>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CMainFrame;
class CVersionTreeView;
class QString;
class QTreeWidgetItem;

// A home folder with bin/ and conf/ only, as the main program finds it at its first start, and a
// registry folder of its own.
class TestHome : public TempHome {
public:
    TestHome() : TempHome(Layout{.data = false, .temp = false, .counter = false}) {}
    const std::string& registryFolder() const { return m_registry.path(); }

private:
    TempDir m_registry;
};

// Runs the event loop until `done` holds or `timeoutMs` passed; returns `done()`.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 3000);

// A test on its own home folder, with the registry kept in a folder of its own.
class FrameTest : public ::testing::Test {
protected:
    TestHome home;
    ScopedEnv reg{"TESSALY_REGISTRY_DIR", home.registryFolder()};

    // The default database.
    std::string data() const { return home.path("data"); }
};

// Calls `act` with the active modal widget every few milliseconds until it returns true or about
// three seconds passed. The flag returned is set once `act` returned true.
std::shared_ptr<bool> whenModal(std::function<bool(QObject*)> act);

// Runs `act` on the next modal dialog of type T once it shows, so that a command running the dialog
// with exec() goes on. The flag returned tells whether the dialog showed.
template <class T>
std::shared_ptr<bool> whenShown(std::function<void(T*)> act)
{
    return whenModal([act](QObject* widget) {
        T* dialog = qobject_cast<T*>(widget);
        if (dialog)
            act(dialog);
        return dialog != nullptr;
    });
}

// The first item named `name` below the tree's root, or null.
QTreeWidgetItem* findItem(const CVersionTreeView* tree, const QString& name);

bool enabled(const CMainFrame& frame, int id);
// Triggers the command `id`, which must be enabled.
void trigger(CMainFrame& frame, int id);
