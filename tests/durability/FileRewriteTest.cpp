// What a rewrite of each file the programs keep leaves: the file keeps the permission bits the
// user gave it, a symbolic link stays a link and the file it names gets the new bytes, a new file
// gets what a plain create gives (0666 less the umask), and every file beside it that the program
// did not make stays as it was. What is not a regular file is never replaced, and a file's name
// near the folder's limit saves like any other.
#include "CalendarXml.h"
#include "BaselineFiles.h"
#include "ConfigIni.h"
#include "DataBaseList.h"
#include "FileCheckIn.h"
#include "OptionsChange.h"
#include "RepositoryXml.h"
#include "ScopedUmask.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "WatchList.h"
#include "WatchListEdit.h"
#include "XmlCalendarStore.h"
#include "durable_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <dirent.h>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Writer {
    const char* name;   // the file's name in its folder
    std::string before;   // a file the writer reads and rewrites
    // Rewrites the file at the path; empty, or what went wrong.
    std::function<std::string(const std::string& path, const std::string& scratch)> rewrite;
    std::string marker;   // a text only the rewritten file holds
    bool listWorkFile;    // the format names "<name>.tmp" as the file's own work file
    bool throughDanglingLink = true;   // makes the file a link names when there is none yet
    bool namesCause = true;   // what went wrong says why, not only that the write failed
};

std::vector<Writer> writers()
{
    return {
        {"config.ini", "[Global]\r\nshow_default_database=1\r\n",
         [](const std::string& path, const std::string&) {
             OptionsChange change;
             change.showChanged = true;
             change.showDefault = 0;
             const int rc = write_options(path, change);
             return rc == 0 ? std::string() : "write_options: " + replacement_error_text(rc);
         },
         "show_default_database=0", false},
        {"database.list", "Old|/nowhere|\r\n",
         [](const std::string& path, const std::string& scratch) {
             const int rc = AddToDataBaseList(path, "Added", scratch);
             return rc == 0 ? std::string() : "AddToDataBaseList gave " + std::to_string(rc);
         },
         "Added|", true, true, false},
        {"watch.list", "/old/file.doc|1000\r\n",
         [](const std::string& path, const std::string& scratch) {
             const std::string watched = scratch + "/watched.doc";
             if (!writeFileBytes(watched, "watched"))
                 return std::string("cannot make the watched file");
             std::string reason;
             const WatchAdd added = add_watched_file(path, watched, &reason);
             return added == WatchAdd::Added ? std::string() : watch_add_message(added, reason);
         },
         "watched.doc|", true},
        // A check-in that puts its file on the list says why the list could not take it.
        {"watch.list", "/old/file.doc|1000\r\n",
         [](const std::string& path, const std::string& scratch) {
             const std::string watched = scratch + "/checked-in.doc";
             if (!writeFileBytes(watched, "checked in"))
                 return std::string("cannot make the watched file");
             std::string reason;
             const WatchUpkeep upkeep = upkeep_watch_list(path, watched, 1, true, &reason);
             return upkeep == WatchUpkeep::Added ? std::string() : watch_upkeep_warning(upkeep, reason);
         },
         "checked-in.doc|", true},
        {"Base.list", "old\r\r\n",
         [](const std::string& path, const std::string&) {
             const int rc = AppendToBaselineList(path, "added.doc");
             return rc == 0 ? std::string() : "AppendToBaselineList gave " + std::to_string(rc);
         },
         "added\r\r\n", true, true, false},
        {"repository.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<database>\r\n"
         "<repository database_name=\"D\" name=\"old\" flag=\"0\" >\r\n</repository>\r\n</database>",
         [](const std::string& path, const std::string&) {
             int error = 0;
             const RepositoryXml::Status status =
                 RepositoryXml::write(path, {{"D", {RepoNode{"rewritten", {}}}, {}}}, &error);
             return status == RepositoryXml::Status::Ok ? std::string() : "write failed: " + replacement_error_text(error);
         },
         "name=\"rewritten\"", false},
        {"tesmar.xtp_cal", cal::encode_calendar_xml(cal::CalendarDocument{}),
         [](const std::string& path, const std::string&) {
             cal::XmlCalendarStore store("Provider=XML;Data Source='" + path + "';");
             cal::StoreResult r = store.open();
             if (!r.ok && r.failure == cal::StoreFailure::NotFound)
                 r = store.create();
             if (!r.ok)
                 return "open: " + r.error;
             cal::StoredEvent added;
             added.event.start = 60;
             added.event.end = 120;
             added.event.subject = "rewritten";
             if (cal::StoreResult r = store.addEvent(added); !r.ok)
                 return "add: " + r.error;
             r = store.save();
             return r.ok ? std::string() : "save: " + r.error;
         },
         // A new calendar is never made where a name is taken, by a link to nothing as well.
         "rewritten", false, false},
    };
}

enum class Shape {
    File,           // a file at the path
    Link,           // a relative link to a second, absolute link to the file in another folder
    DanglingLink,   // a link to a name in another folder that holds no file yet
    Missing,        // nothing at the path
};

struct Situation {
    const char* label;
    Shape shape;
    mode_t mode;       // of the file there is
    mode_t umask;
    mode_t expected;   // of the file after the rewrite
};

const Situation kSituations[] = {
    {"a file of mode 600", Shape::File, 0600, 022, 0600},
    {"a file of mode 664", Shape::File, 0664, 022, 0664},
    {"a chain of links to a file of mode 640", Shape::Link, 0640, 022, 0640},
    {"a link to a file not made yet", Shape::DanglingLink, 0, 027, 0640},
    {"no file yet", Shape::Missing, 0, 027, 0640},
};

// The names in a folder, but the lock files that serialise the list writers.
std::set<std::string> names_in(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && !name.ends_with(".lck"))
                names.insert(name);
        }
        ::closedir(dir);
    }
    return names;
}

std::string link_text(const std::string& path)
{
    char text[4096];
    const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
    return n < 0 ? std::string() : std::string(text, static_cast<size_t>(n));
}

// One rewrite by one writer in one situation; a failed assertion ends only this case.
void check_rewrite(const Writer& writer, const Situation& situation)
{
    const ScopedUmask mask(situation.umask);
    TempDir dir;
    const std::string conf = dir.file("conf");
    const std::string elsewhere = dir.file("elsewhere");
    ASSERT_EQ(::mkdir(conf.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0777), 0);
    const std::string path = conf + "/" + writer.name;
    const bool linked = situation.shape == Shape::Link || situation.shape == Shape::DanglingLink;
    const std::string target = linked ? elsewhere + "/" + writer.name : path;
    std::string linkText;
    if (situation.shape == Shape::Link) {
        linkText = "../elsewhere/via";
        ASSERT_EQ(::symlink(target.c_str(), (elsewhere + "/via").c_str()), 0);
    } else if (situation.shape == Shape::DanglingLink) {
        linkText = std::string("../elsewhere/") + writer.name;
    }
    if (linked) {
        ASSERT_EQ(::symlink(linkText.c_str(), path.c_str()), 0);
    }
    if (situation.shape == Shape::File || situation.shape == Shape::Link) {
        ASSERT_TRUE(writeFileBytes(target, writer.before));
        ASSERT_EQ(::chmod(target.c_str(), situation.mode), 0);
    }
    // The user's own files beside the file and beside the file a link names.
    std::vector<std::string> own;
    for (const std::string& folder : {conf, elsewhere}) {
        for (const char* suffix : {".backup", ".before", ".201912", ".tmp-2019", ".a1B2c3"})
            own.push_back(folder + "/" + writer.name + suffix);
        if (!writer.listWorkFile)
            own.push_back(folder + "/" + writer.name + ".tmp");
    }
    for (const std::string& file : own)
        ASSERT_TRUE(writeFileBytes(file, "the user's own"));
    std::set<std::string> expectedConf = names_in(conf);
    std::set<std::string> expectedElsewhere = names_in(elsewhere);
    (linked ? expectedElsewhere : expectedConf).insert(writer.name);

    EXPECT_EQ(writer.rewrite(path, dir.path()), "");

    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    if (linked) {
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
        EXPECT_EQ(link_text(path), linkText);
    }
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, situation.expected);
    EXPECT_NE(readFileBytes(target).find(writer.marker), std::string::npos) << readFileBytes(target);
    EXPECT_EQ(names_in(conf), expectedConf);
    EXPECT_EQ(names_in(elsewhere), expectedElsewhere);
    for (const std::string& file : own)
        EXPECT_EQ(readFileBytes(file), "the user's own") << file;
}

}  // namespace

TEST(FileRewrite, KeepsWhatTheUserSetOnTheFileAndEveryFileBesideIt)
{
    for (const Writer& writer : writers()) {
        for (const Situation& situation : kSituations) {
            if (situation.shape == Shape::DanglingLink && !writer.throughDanglingLink)
                continue;
            SCOPED_TRACE(std::string(writer.name) + ", " + situation.label);
            check_rewrite(writer, situation);
        }
    }
}

namespace {

enum class Target {
    Device,           // a link to /dev/null
    Pipe,             // a link to a FIFO
    BesideUserTmp,    // a link to a file whose folder holds the user's "<file>.tmp"
    LongName,         // a link to a file whose name is 250 bytes long
    SoundFile,        // a file at the path itself
};

struct TargetCase {
    const char* label;
    Target target;
    bool refused;   // the write fails and changes nothing
};

const TargetCase kTargets[] = {
    {"a link to a character device", Target::Device, true},
    {"a link to a FIFO", Target::Pipe, true},
    {"a link into a folder that holds <target>.tmp", Target::BesideUserTmp, false},
    {"a link to a file of a 250-byte name", Target::LongName, false},
    {"a sound file", Target::SoundFile, false},
};

// 250 bytes of UTF-8 whose two-byte characters straddle any even cut: "a", 124 times "é", "z".
std::string long_name()
{
    std::string name = "a";
    for (int i = 0; i < 124; ++i)
        name += "\xC3\xA9";
    return name + "z";
}

// What stat tells apart: the same file still, of the same kind and device number.
std::string identity(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_mode) + ":" +
           std::to_string(st.st_rdev);
}

void check_target(const Writer& writer, const TargetCase& c)
{
    TempDir dir;
    // The writers run as an ordinary user where the target is a device, so even a writer gone wrong
    // could never replace one: every folder of the test must be open to that user.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string conf = dir.file("conf");
    const std::string elsewhere = dir.file("elsewhere");
    ASSERT_EQ(::mkdir(conf.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(conf.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(elsewhere.c_str(), 0777), 0);
    const std::string path = conf + "/" + writer.name;
    std::string target;
    switch (c.target) {
    case Target::Device:
        target = "/dev/null";
        break;
    case Target::Pipe:
        target = elsewhere + "/" + writer.name;
        ASSERT_EQ(::mkfifo(target.c_str(), 0666), 0);
        break;
    case Target::BesideUserTmp:
        target = elsewhere + "/" + writer.name;
        ASSERT_TRUE(writeFileBytes(target + ".tmp", "the user's own"));
        break;
    case Target::LongName:
        target = elsewhere + "/" + long_name();
        break;
    case Target::SoundFile:
        target = path;
        break;
    }
    if (!c.refused) {
        ASSERT_TRUE(writeFileBytes(target, writer.before));
        ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    }
    if (target != path) {
        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    }
    const std::string targetBefore = identity(target);
    const std::set<std::string> confBefore = names_in(conf);
    const std::set<std::string> elsewhereBefore = names_in(elsewhere);

    const std::string outcome = c.target == Target::Device
                                    ? run_unprivileged([&] { return "[" + writer.rewrite(path, dir.path()) + "]"; })
                                    : "[" + writer.rewrite(path, dir.path()) + "]";

    if (target != path) {
        EXPECT_EQ(link_text(path), target) << "the link was replaced";
    }
    EXPECT_EQ(names_in(conf), confBefore);
    EXPECT_EQ(names_in(elsewhere), elsewhereBefore);
    if (c.refused) {
        EXPECT_NE(outcome, "[]") << "the write was reported done";
        if (writer.namesCause) {
            EXPECT_NE(outcome.find("not a regular file"), std::string::npos) << outcome;
        }
        EXPECT_EQ(identity(target), targetBefore) << "what is at the target was replaced";
    } else {
        EXPECT_EQ(outcome, "[]");
        struct stat st {};
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        EXPECT_NE(readFileBytes(target).find(writer.marker), std::string::npos) << readFileBytes(target);
    }
    if (c.target == Target::BesideUserTmp) {
        EXPECT_EQ(readFileBytes(target + ".tmp"), "the user's own");
    }
}

}  // namespace

TEST(FileRewrite, ReplacesOnlyARegularFileAndNoFileOfTheUsersWhateverTheTarget)
{
    for (const Writer& writer : writers()) {
        for (const TargetCase& c : kTargets) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.label);
            check_target(writer, c);
        }
    }
}

// A write cut short leaves a work file beside a file of a long name as beside any other, and the
// sweep at the next start knows it for the program's own; of the names beside it that it did not
// make, or made for another file, it removes none.
TEST(FileRewrite, TheSweepRemovesTheWorkFileOfALongNameAndNothingElse)
{
    TempDir dir;
    const std::string name = long_name();
    const std::string target = dir.file(name);
    ASSERT_TRUE(writeFileBytes(target, "the file"));
    const std::string path = dir.file("repository.xml");
    ASSERT_EQ(::symlink(name.c_str(), path.c_str()), 0);
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    // A leftover of a process that is gone, and names of the user's or of other files.
    const std::string cutShort = "." + name.substr(0, 150) + ".tessaly-";
    const std::vector<std::string> kept = {name + ".tmp", cutShort + std::to_string(gone) + "-a1B2c3",
                                           "." + name.substr(0, 100) + ".tessaly-notes",
                                           "." + name.substr(0, 101) + "~"};
    for (const std::string& other : kept)
        ASSERT_TRUE(writeFileBytes(dir.file(other), "the user's own"));
    std::set<std::string> before = names_in(dir.path());

    FileReplacement cut;
    ASSERT_EQ(cut.open(path), 0);
    std::set<std::string> made = names_in(dir.path());
    for (const std::string& had : before)
        made.erase(had);
    ASSERT_EQ(made.size(), 1u);
    const std::string work = *made.begin();
    // It fits whatever number a process has: the largest one has 10 digits.
    EXPECT_LE(work.size() - std::to_string(::getpid()).size() + 10, static_cast<size_t>(NAME_MAX)) << work;
    // The cut leaves no half character behind.
    EXPECT_EQ(work.find("\xC3."), std::string::npos) << work;

    RepositoryXml::removeStaleWorkFiles(path);
    EXPECT_EQ(names_in(dir.path()), before);
    for (const std::string& other : kept)
        EXPECT_EQ(readFileBytes(dir.file(other)), "the user's own") << other;
    EXPECT_EQ(readFileBytes(target), "the file");
}
