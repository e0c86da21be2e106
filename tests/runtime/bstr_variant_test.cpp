// BSTR and VARIANT ownership: what is copied is independent, what is cleared is freed once.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/automation_runtime.h"

namespace {

// An IDispatch that only counts its references.
class CountedObject final : public IDispatch {
 public:
  // The count starts at 1 for the test's own hold on the object.
  ULONG references = 1;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++references; }
  // Release must not delete at zero, because the tests create the object on the stack.
  ULONG Release() override { return --references; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};

// The returned VARIANT owns its string, so each caller has to clear it or overwrite it through
// VariantCopy.
VARIANT text_variant(const char16_t* text, UINT length) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocStringLen(text, length);
  return value;
}

TEST(Bstr, KeepsItsLengthAndEmbeddedNulsAndEndsInNul) {
  const char16_t units[] = {u'a', u'\0', u'b'};
  // The length is passed explicitly because SysAllocString would stop at the first NUL and keep
  // only "a".
  BSTR text = SysAllocStringLen(units, 3);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(std::memcmp(text, units, sizeof units), 0);
  // The terminator lies beyond the counted length: three units are reported and a fourth is
  // stored.
  EXPECT_EQ(text[3], u'\0');
  SysFreeString(text);
}

TEST(Bstr, NullSourceGivesZeroFilledStringAndNullBstrHasLengthZero) {
  BSTR text = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 4u);
  // The bound is <= so that the terminator at index 4 is checked along with the four counted
  // units.
  for (UINT i = 0; i <= 4; ++i) EXPECT_EQ(text[i], u'\0');
  SysFreeString(text);

  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);  // must be harmless
  // A null source gives a null BSTR here, while SysAllocStringLen turns a null source into a
  // zero-filled string.
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(Bstr, LengthBeyondThePrefixIsRefused) {
  // The prefix stores the length in bytes in 32 bits. 0x80000000 units of two bytes make
  // 0x100000000, which would be cut to 0 and leave a far too small block if it were not refused.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
  EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(Variant, CopyOfTextIsIndependentAndBothClearOnce) {
  VARIANT source = text_variant(u"path", 4);
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
  ASSERT_EQ(copy.vt, VT_BSTR);
  EXPECT_NE(copy.bstrVal, source.bstrVal);
  // Writing through the source after the copy exposes a shared buffer, as the copy would then
  // start with 'P' too.
  source.bstrVal[0] = u'P';
  EXPECT_EQ(copy.bstrVal[0], u'p');
  EXPECT_EQ(SysStringLen(copy.bstrVal), 4u);
  EXPECT_EQ(VariantClear(&source), S_OK);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  // The type is reset as well as the string freed, so clearing the same VARIANT again finds
  // nothing to free.
  EXPECT_EQ(copy.vt, VT_EMPTY);
}

TEST(Variant, CopyOntoAVariantThatOwnsTextFreesTheOldText) {
  // Under LeakSanitizer a lost "old" string fails this test.
  VARIANT target = text_variant(u"old", 3);
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_I4;
  source.lVal = -7;
  // VariantCopy releases what the target held. Afterwards both hold plain integers, so neither
  // needs clearing.
  ASSERT_EQ(VariantCopy(&target, &source), S_OK);
  EXPECT_EQ(target.vt, VT_I4);
  EXPECT_EQ(target.lVal, -7);
}

TEST(Variant, ObjectReferencesAreCountedThroughCopyAndClear) {
  CountedObject object;
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_DISPATCH;
  // The pointer is stored without AddRef, so source only borrows the object and is deliberately
  // not cleared at the end. The count goes from 1 to 2 on the copy and back to 1 when the copy is
  // cleared.
  source.pdispVal = &object;
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
  EXPECT_EQ(object.references, 2u);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(object.references, 1u);

  VARIANT null_object;
  VariantInit(&null_object);
  null_object.vt = VT_DISPATCH;
  null_object.pdispVal = nullptr;
  // A null object pointer is a valid value, so copying and clearing must skip AddRef and Release.
  EXPECT_EQ(VariantCopy(&copy, &null_object), S_OK);
  EXPECT_EQ(VariantClear(&copy), S_OK);
}

TEST(Variant, UnknownTypeIsRefusedAndTheTargetKept) {
  VARIANT strange;
  VariantInit(&strange);
  strange.vt = 0x2003;  // an array of I4: nothing this runtime can copy or free
  VARIANT target = text_variant(u"kept", 4);
  // The type has to be checked before the target is released. If the old string were freed first,
  // a refused copy would destroy the caller's value.
  EXPECT_EQ(VariantCopy(&target, &strange), DISP_E_BADVARTYPE);
  ASSERT_EQ(target.vt, VT_BSTR);
  EXPECT_EQ(SysStringLen(target.bstrVal), 4u);
  EXPECT_EQ(VariantClear(&strange), DISP_E_BADVARTYPE);
  VariantClear(&target);
}

TEST(Variant, LayoutMatchesTheWindowsOne) {
  // Code written for both systems may rely on these.
  EXPECT_EQ(sizeof(VARIANT), 2 * sizeof(void*) + 8);
  // The type tag and three reserved 16-bit words fill the first 8 bytes, and the value follows.
  // With 8-byte pointers the whole is 2 * 8 + 8 = 24 bytes.
  EXPECT_EQ(offsetof(VARIANT, lVal), 8u);
  EXPECT_EQ(sizeof(VARIANT_BOOL), 2u);
  EXPECT_EQ(VARIANT_TRUE, -1);
}

}  // namespace
