// The binary cache of the dictionaries: the input's first byte chooses one of
// the 23 record types and the rest is decoded as a cached list of it; the
// whole input is also put in place as a folder's cache file, which a load
// must take or ignore without harm, loading the dictionary files beside it.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "fuzz_support.h"
#include "store/dictionaries.h"

namespace {

template <class R>
void decode(std::string_view bytes) {
  quill::DictList<R> out;
  quill::decodeCachedList(bytes, out);
}

using namespace quill;
using Decoder = void (*)(std::string_view);
// In the order of the version records, as dictionaryInfos() lists them.
constexpr Decoder kDecoders[] = {
    decode<RTaxpayerBasicInfo>, decode<RLevyAuthInfo>,      decode<RLevyAuthDetail>,
    decode<RBankInfo>,          decode<RTaxItem>,           decode<RDerateTaxItem>,
    decode<RArticleItem>,       decode<RTaxCalculateFormula>, decode<RPubBankInfo>,
    decode<RPubBankType>,       decode<RGbTrade>,           decode<RLvyCustomTerm>,
    decode<RNationSpec>,        decode<RTaxType>,           decode<RLevyTaxZBFMap>,
    decode<RManageTrade>,       decode<RRegisterationType>, decode<RSocLevyTaxZBFMap>,
    decode<RSocTaxpayerFlag>,   decode<RTaxpayerStatus>,    decode<RTaxpayerType>,
    decode<RLevyType>,          decode<RGSTradeCode>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::fuzz::enterScratchFolder();
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    kDecoders[data[0] % std::size(kDecoders)](bytes.substr(1));
  } catch (const std::bad_alloc&) {
  }
  static const bool dictionaries = [] {
    quill::fuzz::writeInput("xml/ZD_Pub/ZD_GbTrade.xml",
                            reinterpret_cast<const uint8_t*>("<G><version>1</version></G>"), 27);
    return true;
  }();
  (void)dictionaries;
  quill::fuzz::writeInput("xml/ZD_Pub/dictionaries.cache", data, size);
  std::vector<std::string> errors;
  try {
    quill::loadDictionaries("u1", errors);
  } catch (const quill::Error&) {
  }
  return 0;
}
