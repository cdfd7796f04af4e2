// The unzip engine, loaded as the archive component loads it, on archives that other tools wrote
// (Info-ZIP's zip, 7-Zip, bsdtar, Python's zipfile) and on hostile ones built with Python.
#include "EngineTestSupport.h"

#include "ZipFormat/ZipRecords.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>
#include <utime.h>

namespace {

using namespace enginetest;

void makeSources(const fs::path& root) {
  fs::create_directories(root / "docs" / "old");
  writeFile(root / "readme.txt", textBytes(30000, 11));
  writeFile(root / "random.bin", randomBytes(50000, 12));
  writeFile(root / "empty", "");
  writeFile(root / "docs" / "older.txt", textBytes(9000, 13)); // not inside docs/old
  writeFile(root / "docs" / "old" / "a.txt", "a");
}

std::string q(const fs::path& p) { return shellQuote(p.string()); }

TEST(RozIze, ExtractsWhatPeersWriteByteForByte) {
  TempDir dir;
  makeSources(dir / "src");
  const std::string src = q(dir / "src");
  const struct {
    const char* label;
    std::string command; // writes out.zip from the current directory src
    std::string password;
    const char* tool;
  } rows[] = {
      {"zip deflated", "zip -qr -9 ../out.zip .", "", "zip"},
      {"zip stored", "zip -qr -0 ../out.zip .", "", "zip"},
      {"zip zipcrypto", "zip -qr -P Brotkorb719 ../out.zip .", "Brotkorb719", "zip"},
      {"zip from a pipe (data descriptors)", "find . -type f | sort | zip -q -fd ../out.zip -@", "", "zip"},
      {"7z deflate", "7z a -tzip -bd ../out.zip . >/dev/null", "", "7z"},
      {"7z zipcrypto", "7z a -tzip -bd -pGeheim -mem=ZipCrypto ../out.zip . >/dev/null", "Geheim", "7z"},
      {"bsdtar", "bsdtar --format zip -cf ../out.zip .", "", "bsdtar"},
      {"python deflated",
       "/usr/bin/python3 -c \"import "
       "zipfile,os\nz=zipfile.ZipFile('../out.zip','w',zipfile.ZIP_DEFLATED)\nfor r,d,f in os.walk('.'):\n  "
       "[z.write(os.path.join(r,n)) for n in f]\nz.close()\"",
       "", "python3"},
      {"python to a pipe (data descriptors)",
       "/usr/bin/python3 -c \"import "
       "zipfile,os,sys\nz=zipfile.ZipFile(sys.stdout.buffer,'w',zipfile.ZIP_DEFLATED)\nfor r,d,f in "
       "os.walk('.'):\n  [z.write(os.path.join(r,n)) for n in f]\nz.close()\" | cat > ../out.zip",
       "", "python3"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ASSERT_TRUE(haveTool(row.tool)) << row.tool << " missing";
    fs::remove(dir / "out.zip");
    const auto made = run("cd " + src + " && " + row.command);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const auto target = dir / "target";
    fs::remove_all(target);
    Recorder rec;
    UnzipOptions o;
    o.baseDir = target.string();
    o.password = row.password;
    EXPECT_EQ(runUnzip((dir / "out.zip").string(), o, rec), 5);
    EXPECT_TRUE(rec.errorCodes().empty());
    EXPECT_EQ(treeOf(target), treeOf(dir / "src"));
    Recorder tested;
    UnzipOptions t;
    t.test = true;
    t.password = row.password;
    EXPECT_EQ(runUnzip((dir / "out.zip").string(), t, tested), 5);
  }
}

TEST(RozIze, ItReadsWhatOurZipEngineWrote) {
  TempDir dir;
  makeSources(dir / "src");
  Recorder zipRec;
  ZipOptions z;
  z.specs = {"*.*"};
  z.rootDir = (dir / "src").string();
  z.recurse = true;
  z.encrypt = true;
  z.password = std::string(100, 'p'); // no cut between adding and extracting
  ASSERT_EQ(runZip((dir / "ours.zip").string(), z, zipRec), 5);
  Recorder rec;
  UnzipOptions o;
  o.baseDir = (dir / "target").string();
  o.password = z.password;
  EXPECT_EQ(runUnzip((dir / "ours.zip").string(), o, rec), 5);
  EXPECT_EQ(treeOf(dir / "target"), treeOf(dir / "src"));
}

TEST(RozIze, SelectionDirectoryNamesAndPrefixedArchives) {
  TempDir dir;
  makeSources(dir / "src");
  ASSERT_EQ(run("cd " + q(dir / "src") + " && zip -qr ../plain.zip .").exitCode, 0);
  const std::string plain = kvtest::readFile(dir / "plain.zip");
  // A spanned-set marker in front (offsets from the file's start, as one volume of a set has them)
  // and a self-extractor stub in front of an unchanged archive (offsets from the archive part).
  writeFile(dir / "marked.zip", std::string("PK\x07\x08", 4) + plain);
  ASSERT_EQ(run("cd " + q(dir / "src") + " && zip -qr ../marker-base.zip .").exitCode, 0);
  writeFile(dir / "stub.exe", "MZ" + randomBytes(4096, 14) + plain);

  const struct {
    const char* label;
    const char* archive;
    std::vector<std::string> specs;
    bool dirNames;
    std::vector<std::string> expected;
  } rows[] = {
      {"all, *.* first",
       "plain.zip",
       {"*.*", "nothing"},
       true,
       {"docs/old/a.txt", "docs/older.txt", "empty", "random.bin", "readme.txt"}},
      {"case ignored", "plain.zip", {"*.TXT"}, true, {"docs/old/a.txt", "docs/older.txt", "readme.txt"}},
      {"a directory by name", "plain.zip", {"docs\\old"}, true, {"docs/old/a.txt"}},
      {"without directory names", "plain.zip", {"docs/*"}, false, {"a.txt", "older.txt"}},
      {"self-extractor stub",
       "stub.exe",
       {},
       true,
       {"docs/old/a.txt", "docs/older.txt", "empty", "random.bin", "readme.txt"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto target = dir / "t";
    fs::remove_all(target);
    Recorder rec;
    UnzipOptions o;
    o.baseDir = target.string();
    o.specs = row.specs;
    o.dirNames = row.dirNames;
    EXPECT_EQ(runUnzip((dir / row.archive).string(), o, rec), static_cast<int32_t>(row.expected.size()));
    std::vector<std::string> got;
    int64_t bytes = 0;
    for (const auto& [name, data] : treeOf(target)) {
      got.push_back(name);
      bytes += static_cast<int64_t>(data.size());
    }
    EXPECT_EQ(got, row.expected);
    // The totals count the files to come, not the folder entries zip -r wrote, which get no
    // new-file event: a progress bar reaches its end.
    ASSERT_EQ(rec.of(zcaTotalFiles).size(), 1u);
    EXPECT_EQ(rec.of(zcaTotalFiles)[0].size, static_cast<int64_t>(row.expected.size()));
    EXPECT_EQ(rec.of(zcaNewFile).size(), row.expected.size());
    EXPECT_EQ(rec.of(zcaTotalSize)[0].size, bytes);
  }
  // The marker shifts every offset by four bytes; the directory is still found.
  Recorder rec;
  UnzipOptions t;
  t.test = true;
  EXPECT_EQ(runUnzip((dir / "marked.zip").string(), t, rec), 5);
  EXPECT_TRUE(rec.errorCodes().empty());
}

TEST(RozIze, ModesFollowTheAttributesWithoutSpecialBits) {
  TempDir dir;
  const auto archive = dir / "modes.zip";
  // From a FAT host (0) bit 0 of the attributes marks a read-only file; from a Unix host (3)
  // the high 16 bits are the mode.
  python("import zipfile\n"
         "z=zipfile.ZipFile(" +
         q(archive) +
         ",'w')\n"
         "for name, host, attr in [('ro.txt',0,0x21), ('rw.txt',0,0x20), ('setuid',3,0o104755<<16),\n"
         "                         ('setgid',3,0o102750<<16), ('sticky',3,0o101777<<16)]:\n"
         "  i=zipfile.ZipInfo(name); i.create_system=host; i.external_attr=attr; z.writestr(i,'x')\n"
         "z.close()\n");
  const mode_t umaskBefore = umask(022);
  Recorder rec;
  UnzipOptions o;
  o.baseDir = (dir / "t").string();
  EXPECT_EQ(runUnzip(archive.string(), o, rec), 5);
  umask(umaskBefore);
  const struct {
    const char* name;
    mode_t mode;
  } rows[] = {{"ro.txt", 0444}, {"rw.txt", 0644}, {"setuid", 0755}, {"setgid", 0750}, {"sticky", 0777}};
  for (const auto& row : rows) {
    struct stat st {};
    ASSERT_EQ(stat((dir / "t" / row.name).c_str(), &st), 0) << row.name;
    EXPECT_EQ(st.st_mode & 07777, row.mode) << row.name;
  }
}

// Members whose packed and unpacked bytes together pass the 64 MiB that the engine decompresses
// in memory are streamed: they come out byte for byte, and a damaged one fails its CRC.
TEST(RozIze, MembersAboveTheInMemoryLimitStream) {
  TempDir dir;
  fs::create_directories(dir / "src");
  writeFile(dir / "src" / "stored.bin", randomBytes(33 << 20, 21)); // 66 MiB packed and unpacked
  writeFile(dir / "src" / "deflated.txt", textBytes(65 << 20, 22)); // 65 MiB unpacked
  ASSERT_EQ(
      run("cd " + q(dir / "src") + " && zip -q0 ../big.zip stored.bin && zip -q1 ../big.zip deflated.txt")
          .exitCode,
      0);
  // A quarter into the archive lies the data of stored.bin, its first member.
  std::string bytes = kvtest::readFile(dir / "big.zip");
  bytes[bytes.size() / 4] ^= 0x55;
  writeFile(dir / "bad.zip", bytes);
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "intact");
    const auto target = dir / (damaged ? "t-damaged" : "t");
    Recorder rec;
    UnzipOptions o;
    o.baseDir = target.string();
    EXPECT_EQ(runUnzip((dir / (damaged ? "bad.zip" : "big.zip")).string(), o, rec), damaged ? 1 : 2);
    EXPECT_EQ(rec.texts(zcaCrcError),
              damaged ? std::vector<std::string>{"stored.bin"} : std::vector<std::string>{});
    EXPECT_EQ(fs::exists(target / "stored.bin"), !damaged);
    if (!damaged) {
      EXPECT_TRUE(kvtest::readFile(target / "stored.bin") == kvtest::readFile(dir / "src" / "stored.bin"));
    }
    EXPECT_TRUE(kvtest::readFile(target / "deflated.txt") == kvtest::readFile(dir / "src" / "deflated.txt"));
  }
}

TEST(RozIze, HostileNamesWriteNothingOutsideTheBase) {
  TempDir dir;
  const auto outside = dir / "outside";
  const auto base = dir / "base";
  fs::create_directories(outside);
  fs::create_directories(base / "victim");
  // A link inside the base that points out of it, made before the extract.
  fs::create_directory_symlink(outside, base / "escape");
  const auto archive = dir / "hostile.zip";
  python("import zipfile\n"
         "z=zipfile.ZipFile(" +
         q(archive) +
         ",'w')\n"
         "z.writestr('../up.txt','x')\n"
         "z.writestr('docs/../../up2.txt','x')\n"
         "z.writestr(" +
         shellQuote((outside / "abs.txt").string()) +
         ",'x')\n"
         "z.writestr('C:/drive.txt','x')\n"
         "z.writestr('..\\\\back.txt','x')\n"
         "i=zipfile.ZipInfo('link'); i.create_system=3; i.external_attr=(0o120777<<16)\n"
         "z.writestr(i," +
         shellQuote(outside.string()) +
         ")\n"
         "z.writestr('link/through.txt','x')\n"
         "z.writestr('escape/inside-link.txt','x')\n"
         "z.writestr('fine.txt','fine')\n"
         "z.close()\n");
  Recorder rec;
  UnzipOptions o;
  o.baseDir = base.string();
  o.overwrite = true;
  const int32_t count = runUnzip(archive.string(), o, rec);
  EXPECT_TRUE(fs::is_empty(outside)) << "something was written outside the base directory";
  EXPECT_FALSE(fs::exists(dir / "up.txt"));
  EXPECT_FALSE(fs::exists(dir / "up2.txt"));
  EXPECT_FALSE(fs::exists(dir / "back.txt"));
  EXPECT_EQ(kvtest::readFile(base / "fine.txt"), "fine");
  // The link member arrives as a plain file holding its target; nothing goes through it.
  EXPECT_FALSE(fs::is_symlink(base / "link"));
  EXPECT_EQ(kvtest::readFile(base / "link"), outside.string());
  EXPECT_EQ(count, 2);
  int unsafe = 0;
  for (const auto& c : rec.of(zcaSkipped))
    if (c.code == zeUnsafeName) {
      ++unsafe;
      EXPECT_EQ(c.size, zstUnsafeName);
    }
  EXPECT_EQ(unsafe, 7);
}

TEST(RozIze, ADamagedMemberNeverReplacesAGoodFile) {
  TempDir dir;
  fs::create_directories(dir / "src");
  writeFile(dir / "src" / "data.txt", "the archived text, stored without compression");
  ASSERT_EQ(run("cd " + q(dir / "src") + " && zip -q0 ../bad.zip data.txt").exitCode, 0);
  std::string bytes = kvtest::readFile(dir / "bad.zip");
  const auto at = bytes.find("archived");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'X'; // same length, wrong CRC
  writeFile(dir / "bad.zip", bytes);
  const uint32_t expectedCrc = static_cast<uint32_t>(std::stoul(
      python("import zipfile\nprint(zipfile.ZipFile(" + q(dir / "bad.zip") + ").infolist()[0].CRC)")));
  const uint32_t foundCrc = static_cast<uint32_t>(
      std::stoul(python("import zlib\nprint(zlib.crc32(b'the Xrchived text, stored without compression'))")));

  const struct {
    const char* label;
    int answer; // reply to the CRC question; -1: no answer written
    const char* expected;
  } rows[] = {{"no handler", -1, "good file"},
              {"discard", 0, "good file"},
              {"keep as asked", 1, "the Xrchived text, stored without compression"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto target = dir / "t";
    fs::remove_all(target);
    fs::create_directories(target);
    writeFile(target / "data.txt", "good file");
    Recorder rec;
    rec.reply = [&](CallbackRecord& r) {
      if (r.ActionCode == zcaCrcError && row.answer >= 0) r.ErrorCode = row.answer;
      return 0;
    };
    UnzipOptions o;
    o.baseDir = target.string();
    o.overwrite = true;
    runUnzip((dir / "bad.zip").string(), o, rec);
    EXPECT_EQ(kvtest::readFile(target / "data.txt"), row.expected);
    const auto crc = rec.of(zcaCrcError);
    ASSERT_EQ(crc.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(crc[0].code), foundCrc);
    EXPECT_EQ(static_cast<uint32_t>(crc[0].size), expectedCrc);
    EXPECT_FALSE(rec.errorCodes().empty());
    EXPECT_EQ(treeOf(target).size(), 1u); // no temporary file left
  }
}

// Sizes that the member's data cannot hold are damage, refused before any memory is set aside:
// deflate makes at most 1032 bytes of one (a 258-byte match in two bits), so 2 000 members that
// share two bytes of data and each claim 60 MB once kept the engine busy for hours. zlib's own
// best ratio (10 MB of zeros, about 1028 : 1) still extracts.
TEST(RozIze, SizesTheDataCannotHoldAreDamage) {
  TempDir dir;
  const struct {
    const char* label;
    const char* members; // Python: (method, data, claimed size) per member
    const char* crc;     // Python: the CRC of what the data holds
    int extracted;
    int damaged;
  } rows[] = {
      {"deflated, 60 MB from two bytes", "[(8, b'\\x03\\x00', 60 << 20)] * 2000", "0", 0, 2000},
      {"stored, longer than its data", "[(0, b'abc', 4)]", "zlib.crc32(b'abc')", 0, 1},
      {"stored, shorter than its data", "[(0, b'abc', 2)]", "zlib.crc32(b'abc')", 0, 1},
      {"zlib's best ratio", "[(8, zlib.compress(bytes(10 << 20), 9)[2:-4], 10 << 20)]",
       "zlib.crc32(bytes(10 << 20))", 1, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto archive = dir / "sizes.zip";
    // Every central header points at the first member's local header and data.
    python("import struct, zlib\nmembers = " + std::string(row.members) +
           "\nmethod, data, claimed = members[0]\ncrc = " + row.crc +
           "\n"
           "local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, method, 0, 0x21, crc, len(data), claimed, "
           "1, 0)"
           " + b'a' + data\n"
           "central = b''\n"
           "for i, (method, data, claimed) in enumerate(members):\n"
           "    name = b'm%05d' % i\n"
           "    central += struct.pack('<IBBHHHHHIIIHHHHHII', 0x02014b50, 20, 3, 20, 0, method, 0, 0x21, crc,"
           " len(data), claimed, len(name), 0, 0, 0, 0, 0o100644 << 16, 0) + name\n"
           "end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(members), len(members), len(central),"
           " len(local), 0)\n"
           "open(" +
           q(archive) + ", 'wb').write(local + central + end)\n");
    const auto target = dir / "t";
    fs::remove_all(target);
    Recorder rec;
    UnzipOptions o;
    o.baseDir = target.string();
    EXPECT_EQ(runUnzip(archive.string(), o, rec), row.extracted);
    int damaged = 0, fromSizes = 0;
    for (const auto& c : rec.of(zcaSkipped))
      if (c.code == zeBadData) ++damaged;
    for (const auto& text : rec.texts(zcaMessage))
      if (text.find("disagree") != std::string::npos) ++fromSizes; // found before decompressing
    EXPECT_EQ(damaged, row.damaged);
    EXPECT_EQ(fromSizes, row.damaged);
    EXPECT_EQ(treeOf(target).size(), static_cast<size_t>(row.extracted));
  }
}

// Answers password questions by member name ("*" cancels all, "" declines) and counts them.
void answerPasswords(Recorder& rec, std::function<std::string(const std::string&, size_t)> answer) {
  rec.reply = [answer, asked = size_t{0}](CallbackRecord& r) mutable {
    if (r.ActionCode != zcaPassword) return 0;
    const std::string a = answer(std::string(r.Text), asked++);
    if (a == "*") {
      r.ActionCode = 0;
      r.ErrorCode = 0;
      r.FileSize = 0;
    } else if (!a.empty()) {
      replyText(r, a);
      r.ErrorCode = 1;
    }
    return 0;
  };
}

std::vector<int64_t> passwordSkips(const Recorder& rec) {
  std::vector<int64_t> types;
  for (const auto& c : rec.of(zcaSkipped))
    if (c.code == zePassword) types.push_back(c.size);
  return types;
}

TEST(RozIze, PasswordsComeFromTheCallerWithinTheRepeatCount) {
  TempDir dir;
  fs::create_directories(dir / "src");
  writeFile(dir / "src" / "one.txt", "1");
  writeFile(dir / "src" / "two.txt", "2");
  ASSERT_EQ(run("cd " + q(dir / "src") + " && zip -q -P right ../enc.zip one.txt two.txt").exitCode, 0);
  // Wrong passwords found by decrypting each member's header with Python's cipher: one that
  // one.txt's check byte lets through (its data then fail) and two.txt's does not, and two that
  // both refuse. A check byte may be the CRC's high byte or, with a data descriptor (as zip -P
  // writes), the time's: the engine takes either, so "refuse" means neither matches.
  std::string found =
      python("import struct, zipfile\n"
             "z = zipfile.ZipFile(" +
             q(dir / "enc.zip") +
             ")\n"
             "raw = open(" +
             q(dir / "enc.zip") +
             ", 'rb').read()\n"
             "def passes(name, p):\n"
             "  i = z.getinfo(name)\n"
             "  n, e = struct.unpack('<HH', raw[i.header_offset + 26:i.header_offset + 30])\n"
             "  at = i.header_offset + 30 + n + e\n"
             "  last = zipfile._ZipDecrypter(p.encode())(raw[at:at + 12])[11]\n"
             "  return last == i.CRC >> 24 or (i.flag_bits & 8 and last == i._raw_time >> 8)\n"
             "words = ['wrong%d' % i for i in range(100000)]\n"
             "lucky = next(p for p in words if passes('one.txt', p) and not passes('two.txt', p))\n"
             "bad = [p for p in words[:40] if not passes('one.txt', p) and not passes('two.txt', p)]\n"
             "print(lucky, bad[0], bad[1])\n");
  std::istringstream words(found);
  std::string lucky, wrong, worse;
  words >> lucky >> wrong >> worse;
  ASSERT_FALSE(worse.empty()) << found;
  const struct {
    const char* label;
    uint32_t reqCount;
    std::vector<std::string> answers; // one per question
    size_t questions;
    int32_t extracted;
    size_t crcQuestions;
    std::vector<int64_t> passwordSkips; // skip types of the members skipped for their password
  } rows[] = {
      {"second answer right, then remembered", 3, {wrong, "right"}, 2, 2, 0, {}},
      // Damage and a wrong password look alike; a password past the check byte is not asked again.
      {"a wrong answer past the check byte is taken, its damage reported", 3, {lucky, "right"}, 2, 1, 1, {}},
      {"repeat count exhausted for the first member", 2, {wrong, worse, "right"}, 3, 1, 0, {zstBadPassword}},
      {"cancel all stops asking", 5, {"*"}, 1, 0, 0, {zstNoPassword, zstNoPassword}},
      {"cancel skips that member", 5, {"", "right"}, 2, 1, 0, {zstNoPassword}},
      {"never asked with a count of 0", 0, {"right"}, 0, 0, 0, {zstNoPassword, zstNoPassword}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    Recorder rec;
    answerPasswords(rec, [&](const std::string&, size_t asked) {
      return asked < row.answers.size() ? row.answers[asked] : "";
    });
    UnzipOptions o;
    o.baseDir = (dir / ("t" + std::to_string(&row - rows))).string();
    o.passwordReqCount = row.reqCount;
    EXPECT_EQ(runUnzip((dir / "enc.zip").string(), o, rec), row.extracted);
    EXPECT_EQ(rec.of(zcaPassword).size(), row.questions);
    EXPECT_EQ(rec.of(zcaCrcError).size(), row.crcQuestions);
    EXPECT_EQ(passwordSkips(rec), row.passwordSkips);
  }
}

// zip -P with the right password, whether the caller gives it before the run or when asked:
// the damaged first member is reported as damaged (the CRC question where its data decompress),
// the password is asked at most once, and the members after it come out.
TEST(RozIze, AMemberDamagedUnderTheRightPasswordIsReportedAsDamage) {
  TempDir dir;
  fs::create_directories(dir / "src");
  writeFile(dir / "src" / "first.txt", textBytes(6000, 21));
  writeFile(dir / "src" / "second.txt", textBytes(3000, 22));
  writeFile(dir / "src" / "third.txt", textBytes(2000, 23));
  const struct {
    const char* label;
    const char* level;
    bool asked; // the password as the answer to a question, else the command's
    size_t crcQuestions;
    int32_t firstSkipCode;
  } rows[] = {
      {"stored, password asked", "-0", true, 1, zeCrc},
      {"stored, password given", "-0", false, 1, zeCrc},
      {"deflated, password asked", "-9", true, 0, zeBadData},
      {"deflated, password given", "-9", false, 0, zeBadData},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    fs::remove(dir / "d.zip");
    ASSERT_EQ(run("cd " + q(dir / "src") + " && zip -q " + row.level +
                  " -P right ../d.zip first.txt second.txt third.txt")
                  .exitCode,
              0);
    // One byte flipped halfway through first.txt's data, found from its local header.
    python("import struct, zipfile\n"
           "path = " +
           q(dir / "d.zip") +
           "\n"
           "i = zipfile.ZipFile(path).getinfo('first.txt')\n"
           "data = bytearray(open(path, 'rb').read())\n"
           "n, m = struct.unpack_from('<HH', data, i.header_offset + 26)\n"
           "data[i.header_offset + 30 + n + m + 12 + i.compress_size // 2] ^= 0x20\n"
           "open(path, 'wb').write(data)\n");
    Recorder rec;
    answerPasswords(rec, [](const std::string&, size_t) { return std::string("right"); });
    UnzipOptions o;
    o.baseDir = (dir / ("t" + std::to_string(&row - rows))).string();
    if (!row.asked) o.password = "right";
    EXPECT_EQ(runUnzip((dir / "d.zip").string(), o, rec), 2);
    EXPECT_EQ(rec.of(zcaPassword).size(), row.asked ? 1u : 0u);
    const auto crc = rec.of(zcaCrcError);
    ASSERT_EQ(crc.size(), row.crcQuestions);
    if (!crc.empty()) {
      EXPECT_EQ(crc[0].text, "first.txt");
    }
    const auto skips = rec.of(zcaSkipped);
    ASSERT_EQ(skips.size(), 1u);
    EXPECT_EQ(skips[0].text, "first.txt");
    EXPECT_EQ(skips[0].code, row.firstSkipCode);
    EXPECT_EQ(kvtest::readFile(fs::path(o.baseDir) / "third.txt"), textBytes(2000, 23));
  }
}

// Two members under two passwords, written by a traditional-encryption writer of the test's own
// (from the published zip application note, checked by Python's reader) for seed after seed of
// the headers' random bytes, among them those where the first member's password passes the
// second member's check byte (one in 256): each member is asked for once and comes out.
// With one byte of the first member's data flipped, its password opens nothing whole and so
// proves nothing: where it passes the second member's check byte it is taken as that member's
// own (whose data then fail) and nobody is asked again; elsewhere the second is asked for.
TEST(RozIze, MembersUnderDifferentPasswordsAreEachAskedFor) {
  TempDir dir;
  const std::string listing = python(
      "import random, struct, zipfile, zlib\n"
      "def upd(c, b): return zlib.crc32(bytes([b]), c ^ 0xffffffff) ^ 0xffffffff\n"
      "class Keys:\n"
      "  def __init__(s, pw):\n"
      "    s.k = [0x12345678, 0x23456789, 0x34567890]\n"
      "    for c in pw: s.feed(c)\n"
      "  def feed(s, c):\n"
      "    k0 = upd(s.k[0], c)\n"
      "    k1 = ((s.k[1] + (k0 & 0xff)) * 134775813 + 1) & 0xffffffff\n"
      "    s.k = [k0, k1, upd(s.k[2], k1 >> 24)]\n"
      "  def byte(s):\n"
      "    t = (s.k[2] | 2) & 0xffff\n"
      "    return ((t * (t ^ 1)) >> 8) & 0xff\n"
      "  def enc(s, data):\n"
      "    out = bytearray()\n"
      "    for b in data: out.append(b ^ s.byte()); s.feed(b)\n"
      "    return bytes(out)\n"
      "  def dec(s, data):\n"
      "    out = bytearray()\n"
      "    for b in data: p = b ^ s.byte(); s.feed(p); out.append(p)\n"
      "    return bytes(out)\n"
      "members = [(b'one.bin', b'alpha', bytes(range(200))), (b'two.bin', b'beta', bytes(range(255, 55, "
      "-1)))]\n"
      "def write(seed, path, damaged):\n"
      "  rng = random.Random(seed)\n"
      "  local = central = b''\n"
      "  clash = False\n"
      "  for name, pw, data in members:\n"
      "    crc = zlib.crc32(data)\n"
      "    head = bytes(rng.randrange(256) for _ in range(11)) + bytes([crc >> 24])\n"
      "    body = Keys(pw).enc(head + data)\n"
      "    if name == b'two.bin': clash = Keys(b'alpha').dec(body[:12])[11] == crc >> 24\n"
      "    fields = struct.pack('<HHHHHIIIHH', 20, 1, 0, 0, 0x21, crc, len(body), len(data), len(name), 0)\n"
      "    central += b'PK\\x01\\x02' + struct.pack('<H', 20) + fields + struct.pack('<HHHII', 0, 0, 0, 0, "
      "len(local)) + name\n"
      "    local += b'PK\\x03\\x04' + fields + name + body\n"
      "  end = b'PK\\x05\\x06' + struct.pack('<HHHHIIH', 0, 0, 2, 2, len(central), len(local), 0)\n"
      "  open(path, 'wb').write(local + central + end)\n"
      "  bad = bytearray(local + central + end)\n"
      "  bad[30 + 7 + 12 + 100] ^= 0x20\n"
      "  open(damaged, 'wb').write(bad)\n"
      "  z = zipfile.ZipFile(path)\n"
      "  assert [z.read(n.decode(), pwd=p) for n, p, d in members] == [d for n, p, d in members]\n"
      "  return clash\n"
      "clashes = 0\n"
      "for seed in range(4000):\n"
      "  path = " +
      q(dir.path()) +
      " + '/%s%d.zip'\n"
      "  clash = write(seed, path % ('s', seed), path % ('d', seed))\n"
      "  if seed < 20 or clash: print(seed, int(clash))\n"
      "  clashes += clash\n"
      "  if clashes == 3 and seed >= 19: break\n");
  std::istringstream lines(listing);
  int seed = 0, clash = 0, archives = 0, clashes = 0;
  while (lines >> seed >> clash) {
    SCOPED_TRACE("seed " + std::to_string(seed) + (clash ? ", check byte clash" : ""));
    ++archives;
    clashes += clash;
    std::string two;
    for (int b = 255; b > 55; --b)
      two += static_cast<char>(b);
    for (const char* kind : {"s", "d"}) {
      const bool damaged = kind == std::string("d");
      SCOPED_TRACE(damaged ? "one.bin damaged" : "whole");
      Recorder rec;
      std::vector<std::string> askedFor;
      answerPasswords(rec, [&](const std::string& name, size_t) {
        askedFor.push_back(name);
        return name == "one.bin" ? "alpha" : name == "two.bin" ? "beta" : "";
      });
      UnzipOptions o;
      o.baseDir = (dir / (kind + std::string("t") + std::to_string(seed))).string();
      o.passwordReqCount = 3;
      const bool twoComesOut = !damaged || !clash;
      EXPECT_EQ(runUnzip((dir / (kind + std::to_string(seed) + ".zip")).string(), o, rec),
                (damaged ? 0 : 1) + (twoComesOut ? 1 : 0));
      const std::vector<std::string> asked =
          twoComesOut ? std::vector<std::string>{"one.bin", "two.bin"} : std::vector<std::string>{"one.bin"};
      EXPECT_EQ(askedFor, asked);
      EXPECT_EQ(rec.errorCodes().empty(), !damaged);
      EXPECT_EQ(fs::exists(fs::path(o.baseDir) / "one.bin"), !damaged);
      if (twoComesOut) {
        EXPECT_EQ(kvtest::readFile(fs::path(o.baseDir) / "two.bin"), two);
      } else {
        EXPECT_FALSE(fs::exists(fs::path(o.baseDir) / "two.bin"));
      }
    }
  }
  EXPECT_EQ(clashes, 3);
  EXPECT_GE(archives, 20);
}

TEST(RozIze, ExistingFilesFollowOverwriteFreshenAndUpdate) {
  TempDir dir;
  fs::create_directories(dir / "src");
  writeFile(dir / "src" / "a.txt", "archived a");
  writeFile(dir / "src" / "b.txt", "archived b");
  writeFile(dir / "src" / "c.txt", "archived c");
  struct utimbuf mid {
    1200000000, 1200000000
  }, odd{1200000001, 1200000001};
  utime((dir / "src" / "a.txt").c_str(), &mid);
  utime((dir / "src" / "b.txt").c_str(), &mid);
  utime((dir / "src" / "c.txt").c_str(), &odd);
  // e.zip holds the times to the second (extended timestamps); in d.zip, without them, zip
  // rounds c.txt's odd second up to the DOS time's next even one.
  ASSERT_EQ(run("cd " + q(dir / "src") + " && zip -q ../e.zip ?.txt && zip -qX ../d.zip ?.txt").exitCode, 0);
  const struct {
    const char* label;
    bool overwrite, freshen, update;
    int answer; // reply to the overwrite question; -1: none
    const char* expected;
    const char* archive = "e.zip";
  } rows[] = {
      {"no overwrite", false, false, false, -1, "a=older a b=newer b c=same c"},
      {"overwrite", true, false, false, -1, "a=archived a b=archived b c=archived c"},
      {"caller vetoes overwrite", true, false, false, 0, "a=older a b=newer b c=same c"},
      {"caller allows overwrite", false, false, false, 1, "a=archived a b=archived b c=archived c"},
      {"freshen replaces the older", false, true, false, -1, "a=archived a b=newer b c=same c"},
      {"update replaces the older", false, false, true, -1, "a=archived a b=newer b c=same c"},
      {"freshen, DOS times", false, true, false, -1, "a=archived a b=newer b c=same c", "d.zip"},
      {"update, DOS times", false, false, true, -1, "a=archived a b=newer b c=same c", "d.zip"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto target = dir / "t";
    fs::remove_all(target);
    fs::create_directories(target);
    writeFile(target / "a.txt", "older a");
    writeFile(target / "b.txt", "newer b");
    writeFile(target / "c.txt", "same c"); // unchanged since it was archived
    struct utimbuf oldTime {
      1000000000, 1000000000
    }, newTime{1400000000, 1400000000};
    utime((target / "a.txt").c_str(), &oldTime);
    utime((target / "b.txt").c_str(), &newTime);
    utime((target / "c.txt").c_str(), &odd);
    Recorder rec;
    rec.reply = [&](CallbackRecord& r) {
      if (r.ActionCode == zcaOverwrite && row.answer >= 0) r.FileSize = row.answer;
      return 0;
    };
    UnzipOptions o;
    o.baseDir = target.string();
    o.overwrite = row.overwrite;
    o.freshen = row.freshen;
    o.update = row.update;
    runUnzip((dir / row.archive).string(), o, rec);
    std::string got = "a=" + kvtest::readFile(target / "a.txt") + " b=" + kvtest::readFile(target / "b.txt") +
                      " c=" + kvtest::readFile(target / "c.txt");
    EXPECT_EQ(got, row.expected);
    for (const auto& c : rec.of(zcaOverwrite))
      if (c.text == "a.txt") {
        EXPECT_EQ((c.code >> 16) & 1, 1); // the file on disk is older
      }
  }
}

TEST(RozIze, CallbacksComeInMemberOrderOnTheCallingThread) {
  TempDir dir;
  fs::create_directories(dir / "src");
  for (int i = 0; i < 40; ++i)
    writeFile(dir / "src" / ("m" + std::to_string(100 + i)), textBytes(3000 + i * 1009, i));
  ASSERT_EQ(run("cd " + q(dir / "src") + " && zip -q ../o.zip m*").exitCode, 0);
  Recorder rec;
  UnzipOptions o;
  o.baseDir = (dir / "t").string();
  ASSERT_EQ(runUnzip((dir / "o.zip").string(), o, rec), 40);
  std::vector<std::string> order;
  for (const auto& c : rec.calls) {
    EXPECT_EQ(c.thread, std::this_thread::get_id());
    EXPECT_FALSE(c.isZip);
    if (c.action == zcaNewFile) order.push_back(c.text);
  }
  std::string joined;
  for (const auto& s : order)
    joined += (joined.empty() ? "" : " ") + s;
  EXPECT_EQ(joined + "\n",
            python("import zipfile\nprint(' '.join(zipfile.ZipFile(" + q(dir / "o.zip") + ").namelist()))"));
  EXPECT_EQ(rec.of(zcaTotalFiles)[0].size, 40);
}

TEST(RozIze, ACancelledExtractLeavesNoTemporaryFiles) {
  TempDir dir;
  fs::create_directories(dir / "src");
  for (int i = 0; i < 20; ++i)
    writeFile(dir / "src" / ("c" + std::to_string(10 + i)), textBytes(20000, i));
  ASSERT_EQ(run("cd " + q(dir / "src") + " && zip -q ../c.zip c*").exitCode, 0);
  Recorder rec;
  int newFiles = 0;
  rec.reply = [&](CallbackRecord& r) { return (r.ActionCode == zcaNewFile && ++newFiles == 3) ? -1 : 0; };
  UnzipOptions o;
  o.baseDir = (dir / "t").string();
  EXPECT_EQ(runUnzip((dir / "c.zip").string(), o, rec), 2);
  EXPECT_EQ(rec.errorCodes(), std::vector<int32_t>{zeAbort});
  std::vector<std::string> got;
  for (const auto& [name, data] : treeOf(dir / "t"))
    got.push_back(name);
  EXPECT_EQ(got, (std::vector<std::string>{"c10", "c11"}));
}

TEST(RozIze, UnreadableArchivesAreErrors) {
  TempDir dir;
  writeFile(dir / "text.zip", "not an archive");
  const struct {
    const char* label;
    std::string archive;
    int32_t code;
  } rows[] = {{"missing", (dir / "missing.zip").string(), zeArchiveRead},
              {"no zip", (dir / "text.zip").string(), zeArchiveRead}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    Recorder rec;
    UnzipOptions o;
    o.baseDir = (dir / "t").string();
    EXPECT_EQ(runUnzip(row.archive, o, rec), 0);
    EXPECT_EQ(rec.errorCodes(), std::vector<int32_t>{row.code});
  }
}

// Info-ZIP puts a Zip64 end record in front of the end record when it reads a member from a
// pipe, also in a small archive whose end record holds every figure: that archive is read.
// Where figures stand only in Zip64 fields (zip -fz forces them), the archive is refused; so is
// one whose end record holds 0xFFFF for the count that a Zip64 end record gives (Python's zipfile
// past 65,535 members), with the one message every reader of the system gives.
TEST(RozIze, Zip64EndRecordsAreReadWhereTheEndRecordHoldsEveryFigure) {
  TempDir dir;
  const std::string numbers = run("seq 1 1000").out;
  writeFile(dir / "numbers.txt", numbers);
  const std::string manyMembers =
      kvtest::systemPython() + " " +
      shellQuote((kvtest::sourceDir() / "tests/Archive/many_members.py").string()) + " out.zip 65540";
  const struct {
    const char* label;
    std::string command; // writes out.zip in dir
    int extracted;
    std::vector<int32_t> errors;
  } rows[] = {{"zip of a pipe", "seq 1 1000 | zip -q out.zip -", 1, {}},
              {"zip -fz", "zip -q -fz out.zip numbers.txt", 0, {zeUnsupported}},
              {"zipfile of 65,540 members", manyMembers, 0, {zeUnsupported}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    fs::remove(dir / "out.zip");
    ASSERT_EQ(run("cd " + q(dir.path()) + " && " + row.command).exitCode, 0);
    const auto target = dir / "t";
    fs::remove_all(target);
    Recorder rec;
    UnzipOptions o;
    o.baseDir = target.string();
    EXPECT_EQ(runUnzip((dir / "out.zip").string(), o, rec), row.extracted);
    EXPECT_EQ(rec.errorCodes(), row.errors);
    if (row.extracted) {
      EXPECT_EQ(kvtest::readFile(target / "-"), numbers);
    }
    if (row.label == std::string("zipfile of 65,540 members")) {
      ASSERT_EQ(rec.texts(zcaMessage).size(), 1u);
      EXPECT_TRUE(rec.texts(zcaMessage)[0].ends_with(ZipRecords::Zip64RefusedText))
          << rec.texts(zcaMessage)[0];
      EXPECT_TRUE(rec.of(zcaNewFile).empty());
    }
  }
}

} // namespace
