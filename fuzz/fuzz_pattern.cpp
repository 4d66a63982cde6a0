// Wildcard patterns: compile any text, match it against any subject, expand a template
// with the captures.  Input: a control byte, then pattern, subject and template lines.

#include "fuzz/FuzzInput.h"
#include "lib/DataList.h"
#include "lib/Regex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  FuzzInput In(pData, nSize);
  const uint8_t nControl = In.Byte();
  static const char aEscapes[] = {'\'', '\\', 0, '%'};
  const char cEscape = aEscapes[nControl & 3];
  const bool bCaseSensitive = (nControl & 4) != 0;
  const AString Pattern = In.Line();
  const AString Subject = In.Line();
  const AString Template = In.Rest();

  AString Errors;
  const AString Compiled = RegexCompile(Pattern, Errors, cEscape);
  FUZZ_CHECK(Compiled.nLength == 0 || RegexIsCompiled(Compiled));
  FUZZ_CHECK(Compiled.nLength > 0 || Errors.nLength > 0 || Pattern.nLength == 0);
  RegexScan(Pattern.pText, 0, 0, nullptr, cEscape);

  ADataList Captures;
  if (Compiled.nLength > 0) {
    Captures.SetDestructor([](void* p, void*) { delete static_cast<RegexCapture*>(p); });
    AString MatchErrors;
    RegexMatch(Subject, Compiled, &Captures, MatchErrors, bCaseSensitive);
    for (int i = 0; i < Captures.Count(); i++) {
      const RegexCapture* pCapture = static_cast<const RegexCapture*>(Captures[unsigned(i)]);
      FUZZ_CHECK(pCapture->nStart >= 0 && pCapture->nLength >= 0);
      FUZZ_CHECK(pCapture->nStart + pCapture->nLength <= Subject.nLength);
    }
    RegexExpand(Subject, Template, Captures, cEscape);
  }
  // A plain pattern is used as it stands.
  if (nControl & 8) {
    AString PlainErrors;
    RegexMatch(Subject, Pattern, nullptr, PlainErrors, bCaseSensitive);
  }
  if (nControl & 16)
    RegexTest(Subject, Pattern, bCaseSensitive, cEscape);
  if (nControl & 32)
    RegexCompileFilePattern(Pattern);
  return 0;
}
