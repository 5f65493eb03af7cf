/*
 * Exercises the registry readers of the product's settings: plain four-byte values, the two menu
 * decisions drawn from them, and the display names of algorithms and key generators. Tests write
 * into keys held by their fixture, call a reader and compare its answer. The name look-ups share
 * one signature, so a single helper runs them and also shows whether a failed call wrote to the
 * caller's buffer.
 */
#include "shellext/product/settings.h"

#include <windows.h>

#include <string>

#include <gmock/gmock.h>

#include "shellext/product/discovery.h"
#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

class MakerSettings : public testing::Test {
 protected:
  // The key is opened in the 32-bit registry view. The readers are handed no view, so they must
  // arrive at the same one by themselves to see what is written here.
  ScratchKey maker{HKEY_LOCAL_MACHINE, kMakerKey, KEY_WOW64_32KEY};
  // Only the existence of this key matters to the tests; no value is written under it.
  ScratchKey folderClass{HKEY_CLASSES_ROOT, L".ovf"};
};

TEST_F(MakerSettings, ReadsAFourByteValueOfAnyTypeAndAllOnesForAnythingElse) {
  struct Case {
    DWORD type;
    std::string bytes;
    DWORD value;
  };
  // Size decides, not type: four binary bytes are taken, lowest first, so 01 02 03 04 reads as
  // 0x04030201. The eight zero bytes would read as 0 if a reader cut them to four. Each string
  // gets an explicit length because its bytes may include zeros.
  for (const Case& c : {Case{REG_DWORD, std::string("\x05\0\0\0", 4), 5},
                        Case{REG_BINARY, std::string("\x01\x02\x03\x04", 4), 0x04030201},
                        Case{REG_BINARY, std::string("\x01\x02", 2), kNoDword},
                        Case{REG_QWORD, std::string(8, '\0'), kNoDword}}) {
    maker.SetRaw({}, kMenuFlagsValue, c.type, c.bytes);
    EXPECT_EQ(RegGetDword(HKEY_LOCAL_MACHINE, kMakerKey, kMenuFlagsValue), c.value);
  }
  EXPECT_EQ(RegGetDword(HKEY_LOCAL_MACHINE, kMakerKey, L"Absent"), kNoDword);
  EXPECT_EQ(RegGetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quarne\\Absent", kMenuFlagsValue),
            kNoDword);
}

TEST_F(MakerSettings, HideTheWiperAndAllowFolderEncryptionByTheirBits) {
  struct Case {
    bool flagsSet;
    DWORD flags;
    bool classRegistered;
    bool wiperHidden, encryptionAllowed;
  };
  // Bit 0 hides the wiper and bit 1 allows encryption, so 3 does both. Without flags the
  // registered class alone allows encryption. Stored all-ones count as no flags, although both
  // bits are set in them.
  for (const Case& c :
       {Case{false, 0, false, false, false}, Case{false, 0, true, false, true},
        Case{true, 1, false, true, false}, Case{true, 2, false, false, true},
        Case{true, 3, true, true, true}, Case{true, kNoDword, false, false, false}}) {
    // Both keys go first, or the class registered by the second case would still allow encryption
    // in the third, which expects a refusal.
    maker.Remove();
    folderClass.Remove();
    if (c.flagsSet) maker.SetDword({}, kMenuFlagsValue, c.flags);
    if (c.classRegistered) folderClass.Create();
    EXPECT_EQ(IsWiperMenuHidden(), c.wiperHidden) << c.flags;
    EXPECT_EQ(IsFolderEncryptionAllowed(), c.encryptionAllowed) << c.flags;
  }
}

class RegisteredNames : public testing::Test {
 protected:
  void Register(const wchar_t* table, const wchar_t* idValue, const std::wstring& subkey, DWORD id,
                const std::wstring& name) const {
    product.SetDword(std::wstring(table) + L'\\' + subkey, idValue, id);
    // An empty name leaves DisplayName unwritten, which gives an entry with an identifier only.
    if (!name.empty()) product.SetText(std::wstring(table) + L'\\' + subkey, L"DisplayName", name);
  }
  // The buffer is filled beforehand, so a refusal that leaves it alone reads "(none) untouched".
  // `bytes` may claim less room than the array really has.
  static std::wstring Named(bool (*lookup)(uint32_t, wchar_t*, DWORD), uint32_t id,
                            DWORD bytes = MAX_PATH * sizeof(wchar_t)) {
    wchar_t name[MAX_PATH] = L"untouched";
    const bool found = lookup(id, name, bytes);
    return found ? name : L"(none) " + std::wstring(name);
  }

  ScratchKey product{HKEY_LOCAL_MACHINE, kProductKey, KEY_WOW64_32KEY};
};

TEST_F(RegisteredNames, AreFoundByTheIdentifierInTheirSubkey) {
  Register(L"Algorithms", L"AlgorithmID", L"first", 1, L"Serpentine");
  Register(L"Algorithms", L"AlgorithmID", L"second", 2, L"Block-256");
  Register(L"Algorithms", L"AlgorithmID", L"third", 3, L"");
  EXPECT_EQ(Named(GetAlgorithmName, 2), L"Block-256");
  EXPECT_EQ(Named(GetAlgorithmName, 1), L"Serpentine");
  EXPECT_EQ(Named(GetAlgorithmName, 3), L"(none) untouched");
  EXPECT_EQ(Named(GetAlgorithmName, 9), L"(none) untouched");
  // A name must end inside the caller's buffer.
  EXPECT_EQ(Named(GetAlgorithmName, 2, 10 * sizeof(wchar_t)), L"Block-256");
  // Nine characters and their terminator need ten places, so nine are refused and nothing is cut.
  EXPECT_EQ(Named(GetAlgorithmName, 2, 9 * sizeof(wchar_t)), L"(none) untouched");
  // Stored without a terminator, the text alone fills the nine places exactly, and the look-up
  // must still count the missing end.
  product.SetRaw(L"Algorithms\\second", L"DisplayName", REG_SZ, Utf16Bytes(L"Block-256"));
  EXPECT_EQ(Named(GetAlgorithmName, 2, 9 * sizeof(wchar_t)), L"(none) untouched");
}

TEST_F(RegisteredNames, EndTheLookUpAtASubkeyWithoutAnIdentifier) {
  // "broken" sorts before "good", so the walk meets it first and never reaches identifier 1.
  product.SetText(L"Algorithms\\broken", L"DisplayName", L"Nameless");
  Register(L"Algorithms", L"AlgorithmID", L"good", 1, L"Serpentine");
  EXPECT_EQ(Named(GetAlgorithmName, 1), L"(none) untouched");
}

TEST_F(RegisteredNames, SkipOnlyANameTooLongForAnEntryAndStopAtATableThatIsGone) {
  // Subkeys are enumerated in the order of their names.
  Register(L"Algorithms", L"AlgorithmID", std::wstring(200, L'a'), 2, L"Too long");
  // Both entries carry identifier 2, so the answer shows that the 200-character subkey was passed
  // over and the walk went on.
  Register(L"Algorithms", L"AlgorithmID", L"b", 2, L"Block-256");
  EXPECT_EQ(Named(GetAlgorithmName, 2), L"Block-256");

  // The table is deleted while the look-up holds it open; from then on every index answers
  // ERROR_KEY_DELETED. Past a hundred indexes the walk is ended here, so that a look-up which
  // skipped them would stop and be seen.
  Register(L"KeyGenerators", L"KeyGenID", L"kg", 5, L"Kestle");
  int indexes = 0;
  LSTATUS answered = ERROR_SUCCESS;
  const auto walk = PATCH_IMPORT(ThisProgram(), RegEnumKeyExW, [&](auto key, auto... rest) {
    if (indexes++ == 0) product.Remove();
    if (indexes > 100) return static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS);
    return answered = REAL(RegEnumKeyExW)(key, rest...);
  });
  // Identifier 4 has a built-in name, which must not appear when the walk ends in an error.
  EXPECT_EQ(Named(GetKeyGeneratorName, 4), L"(none) untouched");
  EXPECT_EQ(answered, ERROR_KEY_DELETED);
  EXPECT_EQ(indexes, 1);
}

TEST_F(RegisteredNames, GiveKeyGeneratorFourABuiltInNameOnlyWhereTheTableExists) {
  EXPECT_EQ(Named(GetKeyGeneratorName, 4), L"(none) untouched");
  product.Create(L"KeyGenerators");
  EXPECT_EQ(Named(GetKeyGeneratorName, 4), L"KG-Kestle v.8");
  // The built-in name is cut to the room given, five characters and the terminator, whereas a
  // registered name that does not fit is refused.
  EXPECT_EQ(Named(GetKeyGeneratorName, 4, 6 * sizeof(wchar_t)), L"KG-Ke");
  EXPECT_EQ(Named(GetKeyGeneratorName, 5), L"(none) untouched");
  Register(L"KeyGenerators", L"KeyGenID", L"kg", 4, L"");
  EXPECT_EQ(Named(GetKeyGeneratorName, 4), L"KG-Kestle v.8");
  Register(L"KeyGenerators", L"KeyGenID", L"kg", 4, L"Kestle, registered");
  EXPECT_EQ(Named(GetKeyGeneratorName, 4), L"Kestle, registered");
  EXPECT_EQ(Named(GetAlgorithmName, 4), L"(none) untouched");
}

}  // namespace
}  // namespace orvelline
