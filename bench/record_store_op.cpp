// The record store's side of the store benchmark as a process of its own, so that its time
// includes opening the store and its peak memory is its own:
//   record_store_op list <base> <versions>       opens the store and lists it (fetchlist)
//   record_store_op records <base> <versions>    the same with every memo (fetchrecord)
//   record_store_op extract <base> <target> <start> <length>
// Exits with 0 when the listing holds every version or the version was extracted.
#include "mylib_dbm.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::string op = argc > 1 ? argv[1] : "";
    if ((op == "list" || op == "records") && argc == 4) {
        mylib_dbm store(argv[2]);
        const size_t versions = std::strtoull(argv[3], nullptr, 10);
        if (!store.is_open())
            return 1;
        if (op == "list") {
            std::vector<dbm_entry> listed;
            return store.fetchlist(listed) == DBM_OK && listed.size() == versions ? 0 : 1;
        }
        std::vector<dbm_record> listed;
        return store.fetchrecord(listed) == DBM_OK && listed.size() == versions ? 0 : 1;
    }
    if (op == "extract" && argc == 6) {
        mylib_dbm store(argv[2]);
        return store.is_open() && store.extract(argv[3], static_cast<int32_t>(std::strtol(argv[4], nullptr, 10)),
                                                static_cast<int32_t>(std::strtol(argv[5], nullptr, 10))) == DBM_OK
                   ? 0
                   : 1;
    }
    std::fprintf(stderr, "usage: record_store_op list|records <base> <versions>\n"
                         "       record_store_op extract <base> <target> <start> <length>\n");
    return 2;
}
