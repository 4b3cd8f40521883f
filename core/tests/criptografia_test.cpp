/*
 * Checks the fixed-length text digest and the stored access keys built from it. Criptografar
 * always gives 255 characters here: each UTF-16 unit of the text fills a block of 255 / length
 * positions, and what is left over is filled with '0'. HashChaveAcesso then hashes a digest for
 * storage, and VerificarChaveAcesso accepts that hash or a bare digest, reporting through its flag
 * when the stored form should be replaced.
 */
#include <gtest/gtest.h>

#include "core/security/criptografia.h"

namespace kvt::core {
namespace {

TEST(CriptografiaTest, DigestBlocksFollowTheTextLength) {
  const TCriptografia c;
  EXPECT_EQ(c.Criptografar(""), std::string(255, '0'));
  // One character fills every position: index 1 + 65*k over 36 symbols.
  const std::string one = c.Criptografar("A");
  EXPECT_EQ(one.size(), 255u);
  // Position 0 uses k = 1: 66 % 36 = 30. The last position uses k = 255: 16576 % 36 = 16.
  EXPECT_EQ(one[0], c.kAlfabetoPadrao[(1 + 65 * 1) % 36]);
  EXPECT_EQ(one[254], c.kAlfabetoPadrao[(1 + 65 * 255) % 36]);

  const std::string hundred = c.Criptografar(std::string(100, 'x'));
  // 255 / 100 is 2, so the blocks cover 200 positions and 55 are left for the filler.
  EXPECT_EQ(hundred.substr(200), std::string(55, '0'));
  EXPECT_NE(hundred[199], '\0');
  // Integer division gives 255 / 256 = 0, so no character gets a position and the whole digest is
  // filler.
  EXPECT_EQ(c.Criptografar(std::string(256, 'x')), std::string(255, '0'));
}

TEST(CriptografiaTest, SumRunsOverTheWholeText) {
  const TCriptografia c;
  const std::string a = c.Criptografar("senha1");
  const std::string b = c.Criptografar("senha2");
  // Six characters give blocks of 42; the texts differ in the sixth, so positions 0 to 209 agree
  // and the next 42 do not.
  const std::size_t block = 255 / 6;
  EXPECT_EQ(a.substr(0, 5 * block), b.substr(0, 5 * block));
  EXPECT_NE(a.substr(5 * block, block), b.substr(5 * block, block));
  EXPECT_EQ(a, TCriptografia().Criptografar("senha1"));
}

TEST(CriptografiaTest, AccentedLettersCountAsOneUnitEach) {
  const TCriptografia c;
  // "ç" is one UTF-16 unit (231): two characters give blocks of 127.
  const std::string d = c.Criptografar("çA");
  // 233 % 36 = 17. Counting the three UTF-8 bytes instead would give blocks of 85 and leave no
  // filler at the end.
  EXPECT_EQ(d[0], c.kAlfabetoPadrao[(2 + 231) % 36]);
  EXPECT_EQ(d.substr(254), "0");
  // Bytes that are not UTF-8 never stop the digest.
  EXPECT_EQ(c.Criptografar(std::string("\xff\xfe", 2)).size(), 255u);
}

TEST(CriptografiaTest, TheAlphabetIsASetting) {
  const TCriptografia c("ab");
  const std::string d = c.Criptografar("A");
  EXPECT_EQ(d.find_first_not_of("ab"), std::string::npos);
  EXPECT_THROW(TCriptografia(""), std::invalid_argument);
}

TEST(CriptografiaTest, StoredKeysAreArgonHashesAndOldDigestsUpgrade) {
  const std::string digest = TCriptografia().Criptografar("segredo");
  const std::string stored = HashChaveAcesso(digest);
  EXPECT_TRUE(EHashChaveAcesso(stored));
  EXPECT_EQ(stored.find(digest), std::string::npos);
  // Starts as true to prove that a successful check against a current hash clears it.
  bool upgrade = true;
  EXPECT_TRUE(VerificarChaveAcesso(stored, digest, &upgrade));
  EXPECT_FALSE(upgrade);
  EXPECT_FALSE(VerificarChaveAcesso(stored, TCriptografia().Criptografar("outra")));

  // The stored value is the digest itself: it still matches, and the flag asks for a rehash.
  EXPECT_TRUE(VerificarChaveAcesso(digest, digest, &upgrade));
  EXPECT_TRUE(upgrade);
  EXPECT_FALSE(VerificarChaveAcesso(digest, digest.substr(1), &upgrade));
  // A failed check also resets the flag, so a wrong key never triggers an upgrade in this case.
  EXPECT_FALSE(upgrade);
  EXPECT_FALSE(VerificarChaveAcesso("", ""));
}

}  // namespace
}  // namespace kvt::core
