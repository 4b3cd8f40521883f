/*
 * Converts the tax fields of an item between members and code texts. Most fields use one table for
 * both directions, but the ICMS situation codes CST and CSOSN may write one text and be read from
 * another. Each of those two keeps an array of rows in member order: writing indexes it by
 * ordinal, and reading searches a second table derived from it at compile time. Static assertions
 * stop the build when the rows leave member order.
 */
#include "nfe/model/codes/impostos.h"

#include <array>
#include <cstddef>

#include "nfe/model/codes/pares.h"

namespace kvt::nfe {
namespace {

// One row per member of a situation code whose directions differ: the code
// it writes, the text it is read from (empty: cannot be read) and the text
// after "N" in its group's field identifiers.
template <typename E>
struct SituationRow {
  // Column finds a row by position and does not look at this field; it serves the order check and
  // the building of the reading tables.
  E member;
  std::string_view writes;
  // Keeps apart members that write the same code: cst10 and cstPart10 both write "10", but "10"
  // reads as cst10 and "10part" as cstPart10.
  std::string_view reads;
  std::string_view tag_pos;
};

// Writing and reading back may change the member: cstICMSOutraUF writes "90", which reads as
// cst90, while its own reading text is "91".
constexpr SituationRow<TnfeCSTIcms> kCst[] = {
    {cst00, "00", "00", "02"},           {cst10, "10", "10", "03"},
    {cst20, "20", "20", "04"},           {cst30, "30", "30", "05"},
    {cst40, "40", "40", "06"},           {cst41, "41", "41", "06"},
    {cst45, "", "", ""},                 {cst50, "50", "50", "06"},
    {cst51, "51", "51", "07"},           {cst60, "60", "60", "08"},
    {cst70, "70", "70", "09"},           {cst80, "80", "80", "10"},
    {cst81, "81", "81", "11"},           {cst90, "90", "90", "12"},
    {cstPart10, "10", "10part", "10a"},  {cstPart90, "90", "90part", "10a"},
    {cstRep41, "41", "41rep", "10b"},    {cstVazio, "", "", ""},
    {cstICMSOutraUF, "90", "91", ""},    {cstICMSSN, "SN", "SN", ""},
    {cstRep60, "60", "60rep", "10b"},    {cst02, "02", "02", "02a"},
    {cst15, "15", "15", "02b"},          {cst53, "53", "53", "07a"},
    {cst61, "61", "61", "08a"},
};

// csosnVazio writes "0" yet is read from the empty text, so "0" itself is
// not readable. The group suffix is the ICMSSN group carrying the member.
constexpr SituationRow<TnfeCSOSNIcms> kCsosn[] = {
    {csosnVazio, "0", "", ""},          {csosn101, "101", "101", "10c"},
    {csosn102, "102", "102", "10d"},    {csosn103, "103", "103", "10d"},
    {csosn201, "201", "201", "10e"},    {csosn202, "202", "202", "10f"},
    {csosn203, "203", "203", "10f"},    {csosn300, "300", "300", "10d"},
    {csosn400, "400", "400", "10d"},    {csosn500, "500", "500", "10g"},
    {csosn900, "900", "900", "10h"},
};
// Indexed by ordinal like kCsosn, with several members sharing a group: csosn103 is 3 and gives
// "102", csosn203 is 6 and gives "202".
constexpr std::string_view kCsosnGrupo[] = {"", "101", "102", "102", "201", "202",
                                            "202", "102", "102", "500", "900"};

// True when row i names the member numbered i and no member lacks a row, which is what lets Column
// index without searching. A member added to the list without a row here fails on the count.
template <typename E, std::size_t N>
constexpr bool RowsInMemberOrder(const SituationRow<E> (&rows)[N]) {
  if (static_cast<int>(N) != EnumCount<E>()) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(rows[i].member) != i) return false;
  }
  return true;
}
static_assert(RowsInMemberOrder(kCst));
static_assert(RowsInMemberOrder(kCsosn));
// Checks the length only; the order of kCsosnGrupo has to be kept by hand.
static_assert(std::size(kCsosnGrupo) == std::size(kCsosn));

template <typename E, std::size_t N>
constexpr std::size_t ReadableCount(const SituationRow<E> (&rows)[N]) {
  std::size_t n = 0;
  for (const auto& row : rows) n += row.reads.empty() ? 0 : 1;
  return n;
}

// The CST reading table: only rows with a text to read from.
constexpr auto kCstReads = [] {
  // The size must match the rows copied exactly. A spare element would have an empty code and
  // member 0, and an empty text would then read as cst00 with ok true.
  std::array<CodeEntry, ReadableCount(kCst)> table{};
  std::size_t n = 0;
  for (const auto& row : kCst) {
    // Skips cst45 and cstVazio, whose empty texts would otherwise match an empty input. As it is,
    // an empty text fails and gives cst00 with ok false.
    if (!row.reads.empty()) table[n++] = {row.reads, row.member};
  }
  return table;
}();

// The CSOSN reading table holds every member, csosnVazio with the empty text.
constexpr auto kCsosnReads = [] {
  std::array<CodeEntry, std::size(kCsosn)> table{};
  // Unlike the CST table, this one accepts an empty text, as csosnVazio with ok true. "0" matches
  // nothing and gives csosnVazio too, as the first row, but with ok false.
  for (std::size_t i = 0; i < std::size(kCsosn); ++i) table[i] = {kCsosn[i].reads, kCsosn[i].member};
  return table;
}();

// The member pointer picks which text of the row to return. A negative value turns into a huge
// index, so one comparison rejects it along with values past the end.
template <typename E, std::size_t N>
std::string_view Column(const SituationRow<E> (&rows)[N], E value, std::string_view SituationRow<E>::*column) {
  const auto index = static_cast<std::size_t>(value);
  return index < N ? rows[index].*column : std::string_view{};
}

constexpr CodeEntry kOrigemMercadoria[] = KVT_NFE_CODE_TABLE(KVT_NFE_ORIGEM_MERCADORIA);
constexpr CodeEntry kDeterminacaoBaseIcms[] = KVT_NFE_CODE_TABLE(KVT_NFE_DETERMINACAO_BASE_ICMS);
constexpr CodeEntry kDeterminacaoBaseIcmsST[] = KVT_NFE_CODE_TABLE(KVT_NFE_DETERMINACAO_BASE_ICMS_ST);
constexpr CodeEntry kMotivoDesoneracaoICMS[] = KVT_NFE_CODE_TABLE(KVT_NFE_MOTIVO_DESONERACAO_ICMS);
constexpr CodeEntry kCstIpi[] = KVT_NFE_CODE_TABLE(KVT_NFE_CST_IPI);
constexpr CodeEntry kCstPis[] = KVT_NFE_CODE_TABLE(KVT_NFE_CST_PIS);
constexpr CodeEntry kCstCofins[] = KVT_NFE_CODE_TABLE(KVT_NFE_CST_COFINS);
constexpr CodeEntry kISSQNcSitTrib[] = KVT_NFE_CODE_TABLE(KVT_NFE_ISSQN_C_SIT_TRIB);
constexpr CodeEntry kindISS[] = KVT_NFE_CODE_TABLE(KVT_NFE_IND_ISS);
constexpr CodeEntry kindIncentivo[] = KVT_NFE_CODE_TABLE(KVT_NFE_IND_INCENTIVO);

// "0" (no regime) leads the table although it is the last member, so it is
// what an unknown text reads as.
constexpr CodeEntry kRegTribISSQN[] = {
    {"0", RTISSNenhum},      {"1", RTISSMicroempresaMunicipal}, {"2", RTISSEstimativa},
    {"3", RTISSSociedadeProfissionais}, {"4", RTISSCooperativa}, {"5", RTISSMEI},
    {"6", RTISSMEEPP},
};

}  // namespace

std::string CSTIcmsToStr(TnfeCSTIcms value) { return std::string(Column(kCst, value, &SituationRow<TnfeCSTIcms>::writes)); }
TnfeCSTIcms StrToCSTIcms(bool& ok, std::string_view text) {
  return static_cast<TnfeCSTIcms>(StrToEnumerado(ok, text, kCstReads));
}
// An empty result does not prove a value out of range: cst45, cstVazio, cstICMSOutraUF and
// cstICMSSN have no suffix either.
std::string CSTIcmsToStrTagPos(TnfeCSTIcms value) {
  return std::string(Column(kCst, value, &SituationRow<TnfeCSTIcms>::tag_pos));
}

std::string CSOSNIcmsToStr(TnfeCSOSNIcms value) {
  return std::string(Column(kCsosn, value, &SituationRow<TnfeCSOSNIcms>::writes));
}
TnfeCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view text) {
  return static_cast<TnfeCSOSNIcms>(StrToEnumerado(ok, text, kCsosnReads));
}
std::string CSOSNIcmsToStrGrupo(TnfeCSOSNIcms value) {
  const auto index = static_cast<std::size_t>(value);
  return index < std::size(kCsosnGrupo) ? std::string(kCsosnGrupo[index]) : std::string();
}
std::string CSOSNIcmsToStrTagPos(TnfeCSOSNIcms value) {
  return std::string(Column(kCsosn, value, &SituationRow<TnfeCSOSNIcms>::tag_pos));
}

// Each of these fields is given a single table for both directions, with no separate reading text.
KVT_NFE_DEFINE_PAIR(OrigemMercadoria, TnfeOrigemMercadoria, kOrigemMercadoria)
KVT_NFE_DEFINE_PAIR(DeterminacaoBaseIcms, TnfeDeterminacaoBaseIcms, kDeterminacaoBaseIcms)
KVT_NFE_DEFINE_PAIR(DeterminacaoBaseIcmsST, TnfeDeterminacaoBaseIcmsST, kDeterminacaoBaseIcmsST)
KVT_NFE_DEFINE_PAIR(MotivoDesoneracaoICMS, TnfeMotivoDesoneracaoICMS, kMotivoDesoneracaoICMS)
KVT_NFE_DEFINE_PAIR(CstIpi, TnfeCstIpi, kCstIpi)
KVT_NFE_DEFINE_PAIR(CstPis, TnfeCstPis, kCstPis)
KVT_NFE_DEFINE_PAIR(CstCofins, TnfeCstCofins, kCstCofins)
KVT_NFE_DEFINE_PAIR(ISSQNcSitTrib, TnfeISSQNcSitTrib, kISSQNcSitTrib)
KVT_NFE_DEFINE_PAIR(indISS, TnfeindISS, kindISS)
KVT_NFE_DEFINE_PAIR(indIncentivo, TnfeindIncentivo, kindIncentivo)
KVT_NFE_DEFINE_PAIR(RegTribISSQN, TnfeRegTribISSQN, kRegTribISSQN)

}  // namespace kvt::nfe
