// A home with a database.list path, two database folders elsewhere, and pages that hold the default database.
#pragma once
#include "FakeDataBasePages.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

class DataBaseListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir(projects.c_str(), 0777);
        ::mkdir(archive.c_str(), 0777);
        pages.addShown("Default DataBase", home.file("data"));
    }

    TempDir home;
    TempDir elsewhere;
    std::string listPath = home.file("database.list");
    std::string projects = elsewhere.file("projects");
    std::string archive = elsewhere.file("archive");
    FakeDataBasePages pages;
};
