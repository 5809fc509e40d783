// A priv.dat for the package tests: 95-byte records numbered from 0, every third from
// record 1 on marked deleted, and what XFERTRIM packs it to.
#pragma once

#include <string>

namespace packer_test {

inline std::string privRecord(int n, bool deleted) {
    std::string record(95, static_cast<char>('a' + n % 26));
    std::string number = std::to_string(n);
    record.replace(0, number.size(), number);
    record[84] = deleted ? '*' : ' ';
    return record;
}

struct PrivDat {
    std::string original, packed;
    explicit PrivDat(int records) {
        for (int n = 0; n < records; ++n) {
            bool deleted = n % 3 == 1;
            original += privRecord(n, deleted);
            if (!deleted) packed += privRecord(n, false);
        }
    }
};

}  // namespace packer_test
