#include <sys/stat.h>

#include "scenario/model_runs.h"
#include "scenario/sparse_helpers.h"

namespace {

// The runs on a sparse file: a hole up to base, which must stay one.
class SparseModel : public Model {
  protected:
    // The bytes from base on; the hole before base must still be one.
    std::vector<uint8_t> Bytes(const std::string& file) const override {
        if (base == 0) return read_file(file);
        for (const auto& extent : sparse::extents(file)) {
            EXPECT_GE(extent.first, base & ~file_offset{4095}) << file << " lost its hole";
            if (extent.first < base) {
                EXPECT_EQ(sparse::read_range(file, extent.first, base - extent.first),
                          std::vector<uint8_t>(base - extent.first, 0));
            }
        }
        struct stat st {};
        if (stat(file.c_str(), &st) != 0 || static_cast<file_offset>(st.st_size) < base) return {};
        return sparse::read_range(file, base, static_cast<file_offset>(st.st_size) - base);
    }
    void WriteWithBase() override {
        sparse::Model m;
        m.size = base + shown.size();
        m.Put(base, shown);
        sparse::write_model(dir->file("data.bin"), m);
    }
};

// The same past 4 GiB: a sparse file whose bytes start just below 2^32, so that edits,
// blocks and inserts fall on both sides of it.
TEST_F(SparseModel, RandomRunsPastFourGiBMatchTheModel) {
    if (!sparse::holes_kept(dir->path())) GTEST_SKIP() << "the file system keeps no holes";
    base = sparse::four_gib - 150000;
    for (unsigned seed : {7u, 8u}) {
        Run(seed, 200);
        if (HasFatalFailure()) return;
    }
}

} // namespace
