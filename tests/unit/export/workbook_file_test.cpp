// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/workbook_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "export/xlsx_writer.h"
#include "platform/utf8_path.h"
#include "support/failing_disk.h"

namespace exporter {
namespace {

namespace fs = std::filesystem;
using testing_support::FailingDisk;
using testing_support::TDiskFault;

// Reads the whole file in binary, so the zip bytes arrive unchanged.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Zip fields are little-endian. For example, the bytes "PK\1\2" read as 0x02014b50, the central
// directory header signature.
std::uint32_t U32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t U16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

// windowBits -15 selects raw deflate with no zlib header, as zip entries store it. The loop
// refills the 64 KiB buffer and appends what each pass produced. Only Z_STREAM_END counts as a
// whole stream; anything else yields a marker that then fails the size and CRC checks.
std::string Inflate(std::string_view deflated) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = static_cast<uInt>(deflated.size());
    std::string out;
    char buffer[1 << 16];
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END ? out : "<not a whole deflate stream>";
}

// The zip's entries by name, read through its central directory and checked
// against their CRCs and sizes.
std::map<std::string, std::string> Unzip(const std::string& zip) {
    std::map<std::string, std::string> entries;
    // The end-of-central-directory record is found by its signature, searching from the back.
    // Within it, offset 16 holds where the central directory starts and offset 10 the number of
    // entries.
    const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    EXPECT_NE(end, std::string::npos);
    if (end == std::string::npos) return entries;
    std::size_t at = U32(zip, end + 16);
    for (int i = 0; i < U16(zip, end + 10); ++i) {
        EXPECT_EQ(U32(zip, at), 0x02014b50u);
        // Central header layout: method at 10, CRC at 16, compressed size at 20, uncompressed size
        // at 24, name length at 28, and local header offset at 42. The name starts at 46.
        const std::uint16_t method = U16(zip, at + 10);
        const std::uint32_t crc = U32(zip, at + 16), packed = U32(zip, at + 20),
                            size = U32(zip, at + 24), local = U32(zip, at + 42);
        const std::uint16_t nameLength = U16(zip, at + 28);
        const std::string name = zip.substr(at + 46, nameLength);
        // The next central header follows this one's name, extra field and comment, with lengths
        // taken from offsets 28, 30 and 32.
        at += 46 + nameLength + U16(zip, at + 30) + U16(zip, at + 32);
        // Data starts after the 30-byte local header and that header's own name and extra lengths,
        // found at offsets 26 and 28. These can differ from the central ones, which is why they
        // are read from the local header.
        const std::size_t data = local + 30 + U16(zip, local + 26) + U16(zip, local + 28);
        const std::string_view stored(zip.data() + data, packed);
        // Method 8 is deflate; any other method is taken as stored bytes.
        std::string content = method == 8 ? Inflate(stored) : std::string(stored);
        EXPECT_EQ(content.size(), size) << name;
        EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                        static_cast<uInt>(content.size())),
                  crc)
            << name;
        entries[name] = std::move(content);
    }
    return entries;
}

// Counts non-overlapping occurrences, resuming the search just past each match.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

// Varies the row by index: the primary text changes with i % 100, the tolerance mark is "+" only
// on every seventh row, and the last column stays empty.
TGridRow Row(int i) {
    return {std::to_string(i),
            "10.12.26 14:03:05",
            "R 1,0" + std::to_string(i % 100) + " кОм",
            "Q 0,01",
            "S",
            "1кГц",
            "1.0Вскз",
            i % 7 ? "-" : "+",
            std::to_string(i % 20) + ",35",
            ""};
}

// Only the time, Rs, primary and frequency are set; the other SI columns are left at their
// defaults.
TMeasured Numbers() {
    TMeasured m;
    m.time = {2026, 12, 10, 14, 3, 5, 250, 60};
    m.Rs = 1001.2;
    m.primary = 1001.2;
    m.frequencyHz = 1000;
    return m;
}

// The fill callback gets row 0 as a header with only two cells, then data rows 1 to `rows`. That
// makes rows + 1 rows in all.
bool Export(const std::string& path, int rows, std::string& error) {
    TSheetOptions options;
    options.siSheetName = "Числа СИ";
    options.siHeaders[0] = "Позиция";
    return WriteWorkbook(
        path, options, rows + 1,
        [](int r, TExportRow& out) {
            if (r == 0) {
                out.cells = {"Позиция", "Время"};
                return;
            }
            out.cells = Row(r);
            out.measured = Numbers();
        },
        error);
}

class WorkbookFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A parameterised test's name has a slash in it.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        // The folder name joins the run's random seed and the test name, so tests and runs never
        // share files. Anything left from an earlier run is removed first.
        folder_ = fs::temp_directory_path() /
                  ("workbook-test-" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

// A long sheet goes through the deflating thread in many chunks behind a head
// deflated on its own: every entry must still inflate whole to its CRC.
TEST_F(WorkbookFileTest, ManyChunksMakeOneWholeSheet) {
    const std::string path = (folder_ / "big.xlsx").string();
    std::string error;
    // 30000 data rows plus the header give the 30001 rows counted below.
    ASSERT_TRUE(Export(path, 30000, error)) << error;
    const auto entries = Unzip(ReadAll(path));
    for (const char* name :
         {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
          "xl/styles.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"})
        EXPECT_TRUE(entries.count(name)) << name;
    const std::string& grid = entries.at("xl/worksheets/sheet1.xml");
    // 4u << 20 is 4 MiB of sheet XML.
    EXPECT_GT(grid.size(), 4u << 20) << "enough XML for many chunks";
    EXPECT_EQ(Count(grid, "<row "), 30001u);
    EXPECT_NE(grid.find("<dimension ref=\"A1:I30001\"/>"), std::string::npos)
        << "the last column of this grid stays empty";
    EXPECT_NE(grid.find("<cols><col min=\"1\" max=\"1\""), std::string::npos);
    // The position text "30000" of the last row is written as a number cell in column A of sheet
    // row 30001.
    EXPECT_NE(grid.find("<row r=\"30001\"><c r=\"A30001\"><v>30000</v></c>"), std::string::npos);
    EXPECT_TRUE(grid.ends_with("</worksheet>"));
    const std::string& numbers = entries.at("xl/worksheets/sheet2.xml");
    EXPECT_EQ(Count(numbers, "<row "), 30001u);
    // The SI sheet spans columns A to P, 16 columns. Its filter range and the workbook's defined
    // name cover every row, and the name is quoted because it contains a space.
    EXPECT_NE(numbers.find("<autoFilter ref=\"A1:P30001\"/>"), std::string::npos);
    EXPECT_NE(entries.at("xl/workbook.xml").find("name=\"Числа СИ\""), std::string::npos);
    EXPECT_NE(entries.at("xl/workbook.xml").find("'Числа СИ'!$A$1:$P$30001"), std::string::npos)
        << entries.at("xl/workbook.xml");
}

TEST_F(WorkbookFileTest, UnusableSheetNamesGiveWayToDefaults) {
    // The names are: empty; containing '/'; containing brackets; starting and ending with a quote;
    // and 32 characters, one over the spreadsheet's 31-character limit. Each must fall back to
    // "Sheet1". The same path is reused, so each export replaces the last.
    for (const std::string& name : {std::string(), std::string("a/b"), std::string("[x]"),
                                    std::string("'quoted'"), std::string(32, 'n')}) {
        const std::string path = (folder_ / "names.xlsx").string();
        std::string error;
        ASSERT_TRUE(WriteTableWorkbook(
            path, name, {"h"}, 1, [](int, std::vector<TCell>& c) { c[0] = TNumber{1}; }, error))
            << error;
        EXPECT_NE(Unzip(ReadAll(path)).at("xl/workbook.xml").find("<sheet name=\"Sheet1\""),
                  std::string::npos)
            << name;
    }
}

TEST_F(WorkbookFileTest, TooLongATextFailsTheExportAndLeavesNoFile) {
    const std::string path = (folder_ / "long.xlsx").string();
    std::string error;
    // Three rows, where only callback row 1 gets text longer than a cell takes.
    EXPECT_FALSE(WriteTableWorkbook(
        path, "t", {"h"}, 3,
        [](int r, std::vector<TCell>& c) {
            static const std::string huge(40000, 'x');
            c[0] = r == 1 ? TCell{TText{huge}} : TCell{TNumber{1}};
        },
        error));
    // The error names the sheet row. Callback row 1 follows the header and data row 0, so it is
    // sheet row 3.
    EXPECT_NE(error.find("row 3"), std::string::npos) << error;
    // A failed export must leave neither the workbook nor any temporary file.
    EXPECT_TRUE(fs::is_empty(folder_));
}

// A long export to a folder that is not there used to make every row before
// it found out.
TEST_F(WorkbookFileTest, AFolderThatCannotTakeTheWorkbookIsSaidBeforeAnyRow) {
    // The counter shows the target folder is checked before the callback fills any row.
    int filled = 0;
    std::string error;
    EXPECT_FALSE(WriteWorkbook((folder_ / "missing" / "log.xlsx").string(), TSheetOptions{}, 1000,
                               [&filled](int, TExportRow&) { ++filled; }, error));
    EXPECT_EQ(filled, 0);
    // The message carries the system's reason for the missing folder.
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

struct TargetCase {
    const char* name;
    const char* file;
    bool existing;  // an older workbook is there already
};

class WorkbookTarget : public WorkbookFileTest, public ::testing::WithParamInterface<TargetCase> {};

// The finished workbook takes the place of an older one in one step, under
// the very name it was given, whatever letters that name has.
TEST_P(WorkbookTarget, EndsUpUnderItsNameAndAlone) {
    // Utf8Path and PathUtf8 convert between UTF-8 strings and filesystem paths, so the Cyrillic
    // names must survive both ways.
    const fs::path path = folder_ / platform::Utf8Path(GetParam().file);
    // In the Replaced cases an older file already sits under the same name.
    if (GetParam().existing) std::ofstream(path, std::ios::binary) << "old workbook";
    std::string error;
    ASSERT_TRUE(Export(platform::PathUtf8(path), 3, error)) << error;
    // Three data rows plus the header give four rows.
    EXPECT_EQ(Count(Unzip(ReadAll(path)).at("xl/worksheets/sheet1.xml"), "<row "), 4u);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_))
        names.push_back(platform::PathUtf8(e.path().filename()));
    // The directory listing must hold only the final file: no temporary or leftover copy of the
    // old one.
    EXPECT_EQ(names, std::vector<std::string>{GetParam().file}) << "nothing is left behind";
}

INSTANTIATE_TEST_SUITE_P(Names, WorkbookTarget,
                         ::testing::Values(TargetCase{"New", "log.xlsx", false},
                                           TargetCase{"Replaced", "log.xlsx", true},
                                           TargetCase{"CyrillicNew", "Журнал.xlsx", false},
                                           TargetCase{"CyrillicReplaced", "Журнал.xlsx", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DiskCase {
    // The fault the disk helper injects while the export runs.
    TDiskFault fault;
    int rows;  // few fail on the workbook itself, many already on the temporary files
};

class WorkbookOnAFailingDisk : public ::testing::TestWithParam<DiskCase> {};

TEST_P(WorkbookOnAFailingDisk, KeepsTheOldWorkbookAndSaysWhy) {
    FailingDisk disk(GetParam().fault);
    // The helper may not be able to set up its disk here, so the test skips rather than fails.
    if (!disk.Available()) GTEST_SKIP() << disk.WhyNot();
    const fs::path path = fs::path(disk.Folder()) / "log.xlsx";
    // The old workbook is written before the fault, so it is there to be kept.
    std::ofstream(path, std::ios::binary) << "old workbook";

    disk.Break();
    std::string error;
    const bool written = Export(path.string(), GetParam().rows, error);
    // The disk is mended before any check, so the checks read the folder normally.
    disk.Mend();

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    // The old workbook's content must be unchanged after the failed export.
    EXPECT_EQ(ReadAll(path), "old workbook");
    std::vector<std::string> names;
    // ".filler" is ignored; every other name apart from "log.xlsx" would be something the export
    // left behind.
    for (const auto& e : fs::directory_iterator(disk.Folder()))
        if (e.path().filename() != ".filler") names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"log.xlsx"}) << "nothing is left behind";
}

INSTANTIATE_TEST_SUITE_P(Faults, WorkbookOnAFailingDisk,
                         ::testing::Values(DiskCase{TDiskFault::FullTmpfs, 10},
                                           DiskCase{TDiskFault::FullTmpfs, 40000},
                                           DiskCase{TDiskFault::FileSizeLimit, 10},
                                           DiskCase{TDiskFault::FileSizeLimit, 40000}),
                         [](const auto& info) {
                             // Joins the fault's name and the row count so the four cases get
                             // distinct names.
                             return DiskFaultName(info.param.fault) + "_" +
                                    std::to_string(info.param.rows) + "rows";
                         });

}  // namespace
}  // namespace exporter
