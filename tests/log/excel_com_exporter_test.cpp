// The Excel export on plain IDispatch, against a recording automation object
// that answers as Excel's application, workbooks, workbook, sheets, sheet and
// range objects do; and, under Wine, against a system without Excel.
#include "log/excel_com_exporter.h"

#include "core/error.h"
#include "log/log_table.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <oleauto.h>

namespace orvex {
namespace {

// Everything the fake objects were asked, in order, as "Object.Member kind args".
struct Recording {
  // Each call made on any fake object, formatted by FakeObject::Invoke as "Object.Member kind
  // args", in the order the exporter made them.
  std::vector<QString> calls;
  // Capture appends one vector per array row, in row order; a cell that is not a BSTR is recorded
  // as "?".
  std::vector<std::vector<QString>> values;  // the array assigned to Value
  std::vector<VARTYPE> valueTypes;           // the type of each element
  // A prefix, not a whole call. Any recorded call that starts with it fails, and every later
  // matching call fails too. Empty means nothing fails.
  QString failOn;                            // a call that raises an automation error
};

// Renders one argument for the recording. A two-dimensional array shows only its bounds, so a
// base-1 array of 3 rows and 11 columns reads "array 1..3 x 1..11". Any other type shows its
// numeric VARTYPE.
QString ArgumentText(const VARIANT& v) {
  switch (v.vt) {
    case VT_I4:
      return QString::number(v.lVal);
    case VT_BOOL:
      return v.boolVal ? QStringLiteral("true") : QStringLiteral("false");
    case VT_BSTR:
      // The length comes from SysStringLen, so an embedded null does not cut the text short.
      return QString::fromWCharArray(v.bstrVal, int(SysStringLen(v.bstrVal)));
    case VT_ARRAY | VT_VARIANT: {
      LONG rows = 0, columns = 0, firstRow = 0, firstColumn = 0;
      SafeArrayGetUBound(v.parray, 1, &rows);
      SafeArrayGetUBound(v.parray, 2, &columns);
      SafeArrayGetLBound(v.parray, 1, &firstRow);
      SafeArrayGetLBound(v.parray, 2, &firstColumn);
      return QStringLiteral("array %1..%2 x %3..%4")
          .arg(firstRow)
          .arg(rows)
          .arg(firstColumn)
          .arg(columns);
    }
    default:
      return QStringLiteral("type %1").arg(v.vt);
  }
}

// A minimal IDispatch that resolves only the names in kMembers, records every Invoke, and returns
// a child object for each member found in children_. Its reference count is only counted: Release
// never frees, because the objects live inside FakeExcel.
class FakeObject : public IDispatch {
 public:
  FakeObject(QString name, std::map<std::wstring, FakeObject*> children, Recording& recording)
      : name_(std::move(name)), children_(std::move(children)), recording_(recording) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // references_ starts at 1, which stands for the owner. FakeExcel::balanced compares each count
  // with that 1.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Matches names[0] without regard to case, so "Workbooks" and "WorkBooks" resolve alike. The
  // DISPID is the position in kMembers plus 1, and Invoke subtracts the 1 again. The same id is
  // written for every requested name.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    const std::wstring name = names[0];
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
      if (_wcsicmp(kMembers[i], name.c_str()) == 0) {
        for (UINT n = 0; n < count; ++n) ids[n] = DISPID(i + 1);
        return S_OK;
      }
    }
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD kind, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT*) override {
    // The id is assumed to come from GetIDsOfNames, so it lies between 1 and kMembers.size().
    const std::wstring member = kMembers[std::size_t(id - 1)];
    QStringList arguments;
    // Arguments come in reverse order.
    for (UINT i = parameters->cArgs; i-- > 0;) arguments << ArgumentText(parameters->rgvarg[i]);
    // Only exact matches count as put or get. A combined flag such as DISPATCH_METHOD |
    // DISPATCH_PROPERTYGET is recorded as "call".
    const QString kindText = kind == DISPATCH_PROPERTYPUT   ? QStringLiteral("put")
                             : kind == DISPATCH_PROPERTYGET ? QStringLiteral("get")
                                                            : QStringLiteral("call");
    // For example "Sheet.Range get A1:K3". Several arguments are joined with commas.
    const QString call =
        QStringLiteral("%1.%2 %3%4")
            .arg(name_, QString::fromStdWString(member), kindText,
                 arguments.isEmpty() ? QString() : QLatin1Char(' ') + arguments.join(u','));
    recording_.calls.push_back(call);
    // The array is captured before the failure check, so a Value put that is made to fail still
    // leaves its cells in values.
    if (kind == DISPATCH_PROPERTYPUT && member == L"Value") Capture(parameters->rgvarg[0]);
    // The call is already recorded, so tests can see the failing call in calls. Filling EXCEPINFO
    // and returning DISP_E_EXCEPTION gives the exporter the description text, which the tests
    // expect back as the Error's text.
    if (!recording_.failOn.isEmpty() && call.startsWith(recording_.failOn)) {
      exception->bstrDescription = SysAllocString(L"Cannot access 'log.xls'.");
      exception->scode = E_FAIL;
      return DISP_E_EXCEPTION;
    }
    const auto child = children_.find(member);
    // A child is returned only when the caller asked for a result. It gets an AddRef, so the
    // caller's Release brings the count back to 1.
    if (child != children_.end() && result != nullptr) {
      result->vt = VT_DISPATCH;
      result->pdispVal = child->second;
      child->second->AddRef();
    }
    return S_OK;
  }

  int references() const { return references_; }

 private:
  // Copies a two-dimensional SAFEARRAY of VARIANTs row by row, walking both dimensions by their
  // own bounds. It records each element's type, and clears each copied element after reading it.
  void Capture(const VARIANT& value) {
    // A failing ASSERT here returns only from Capture; the test goes on.
    ASSERT_EQ(value.vt, VT_ARRAY | VT_VARIANT);
    LONG lastRow = 0, lastColumn = 0, firstRow = 0, firstColumn = 0;
    SafeArrayGetLBound(value.parray, 1, &firstRow);
    SafeArrayGetUBound(value.parray, 1, &lastRow);
    SafeArrayGetLBound(value.parray, 2, &firstColumn);
    SafeArrayGetUBound(value.parray, 2, &lastColumn);
    for (LONG row = firstRow; row <= lastRow; ++row) {
      std::vector<QString> cells;
      for (LONG column = firstColumn; column <= lastColumn; ++column) {
        LONG index[2] = {row, column};
        VARIANT cell;
        VariantInit(&cell);
        SafeArrayGetElement(value.parray, index, &cell);
        recording_.valueTypes.push_back(cell.vt);
        cells.push_back(cell.vt == VT_BSTR ? ArgumentText(cell) : QStringLiteral("?"));
        VariantClear(&cell);
      }
      recording_.values.push_back(cells);
    }
  }

  // The position of each name fixes its DISPID.
  static constexpr std::array<const wchar_t*, 10> kMembers = {
      L"WorkBooks",    L"Add",   L"Sheets", L"Item", L"Range",
      L"NumberFormat", L"Value", L"SaveAs", L"Quit", L"Close"};

  QString name_;
  std::map<std::wstring, FakeObject*> children_;
  Recording& recording_;
  int references_ = 1;
};

// Excel's object tree as far as the export walks it.
class FakeExcel {
 public:
  // recording is declared before the fakes, so it exists when each of them binds its reference to
  // it. Each parent's children map names the member through which the exporter reaches the next
  // object down.
  FakeExcel()
      : range_(QStringLiteral("Range"), {}, recording),
        sheet_(QStringLiteral("Sheet"), {{L"Range", &range_}}, recording),
        sheets_(QStringLiteral("Sheets"), {{L"Item", &sheet_}}, recording),
        workbook_(QStringLiteral("Workbook"), {{L"Sheets", &sheets_}}, recording),
        workbooks_(QStringLiteral("Workbooks"), {{L"Add", &workbook_}}, recording),
        application_(QStringLiteral("Application"), {{L"WorkBooks", &workbooks_}}, recording) {}

  // Hands out the pointer without an AddRef, so the exporter must Release only what it took
  // itself.
  IDispatch* application() { return &application_; }
  // Every reference the export took was given back.
  bool balanced() const {
    for (const FakeObject* object :
         {&range_, &sheet_, &sheets_, &workbook_, &workbooks_, &application_}) {
      if (object->references() != 1) return false;
    }
    return true;
  }

  Recording recording;

 private:
  FakeObject range_, sheet_, sheets_, workbook_, workbooks_, application_;
};

// The cells include a formula-like text, a CR, numbers with a leading zero or an exponent, and
// decimal commas. The export must pass each one as text.
LogTable SampleLog() {
  LogTable table = LogTable::NewLog();
  table.appendRow();
  const QString row[] = {
      QStringLiteral("21.07.2021"), QStringLiteral("14:03:05"),   QStringLiteral("12,7"),
      QStringLiteral("=1+1"),       QStringLiteral("two\rlines"), QStringLiteral("0,0"),
      QStringLiteral("007"),        QStringLiteral("1E5"),        QStringLiteral("0,5"),
      QStringLiteral("21,5"),       QStringLiteral("Disabled")};
  table.setRow(1, row);
  return table;  // 11 columns, the header row, one logged row, the trailing empty row
}

// Written with forward slashes; SaveAs is expected to receive "C:\logs\log.xls" with backslashes.
const QString kFile = QStringLiteral("C:/logs/log.xls");

// The table has 11 columns and 3 rows (header, logged row, trailing empty row), hence the range
// A1:K3. "@" is Excel's text number format and is set before Value.
TEST(ExcelComExporterTest, CallsExcelInOrderAndHandsOverEveryCellAsText) {
  FakeExcel excel;
  const LogTable table = SampleLog();
  ExportThroughExcel(excel.application(), true, table, kFile);

  const std::vector<QString> expected = {
      "Application.WorkBooks get",
      "Workbooks.Add call",
      "Workbook.Sheets get",
      "Sheets.Item call 1",
      "Sheet.Range get A1:K3",
      "Range.NumberFormat put @",
      "Range.Value put array 1..3 x 1..11",
      "Workbook.SaveAs call C:\\logs\\log.xls",
      "Application.Quit call",
  };
  EXPECT_EQ(excel.recording.calls, expected);
  ASSERT_EQ(excel.recording.values.size(), 3u);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 11; ++column) {
      QString text = table.cell(column, row);
      // The expected text drops CRs, so "two\rlines" is expected as "twolines".
      text.remove(QLatin1Char('\r'));
      EXPECT_EQ(excel.recording.values[row][column], text) << row << "," << column;
    }
  }
  EXPECT_EQ(excel.recording.values[1][4], QStringLiteral("twolines"));
  EXPECT_EQ(excel.recording.values[0][0], QStringLiteral("Date"));
  for (VARTYPE type : excel.recording.valueTypes) EXPECT_EQ(type, VT_BSTR);
  EXPECT_TRUE(excel.balanced());
}

// With started false, the export only saves: no Close or Quit. A fresh log has the header and the
// empty row, hence A1:K2.
TEST(ExcelComExporterTest, ARunningExcelKeepsTheWorkbookOpen) {
  FakeExcel excel;
  ExportThroughExcel(excel.application(), false, LogTable::NewLog(), kFile);
  ASSERT_FALSE(excel.recording.calls.empty());
  EXPECT_EQ(excel.recording.calls.back(), "Workbook.SaveAs call C:\\logs\\log.xls");
  // The fifth call (index 4) is the Range get that follows Application.WorkBooks, Workbooks.Add,
  // Workbook.Sheets and Sheets.Item.
  EXPECT_EQ(excel.recording.calls[4], "Sheet.Range get A1:K2");
  EXPECT_TRUE(excel.balanced());
}

// After a failed SaveAs, an Excel the export started is closed without saving and quit. An Excel
// that was already running is left untouched. Both cases must still release every reference.
TEST(ExcelComExporterTest, AFailedSaveIsReportedAndAStartedExcelQuitsWithoutAsking) {
  struct Case {
    bool started;
    std::vector<QString> after;  // the calls after SaveAs
  };
  const Case cases[] = {
      {true, {"Workbook.Close call false", "Application.Quit call"}},
      {false, {}},
  };
  for (const Case& c : cases) {
    FakeExcel excel;
    excel.recording.failOn = QStringLiteral("Workbook.SaveAs");
    // The Error's text is the bstrDescription that the fake put into EXCEPINFO.
    try {
      ExportThroughExcel(excel.application(), c.started, LogTable::NewLog(), kFile);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.text(), QStringLiteral("Cannot access 'log.xls'."));
    }
    const auto& calls = excel.recording.calls;
    const auto save = std::find(calls.begin(), calls.end(),
                                QStringLiteral("Workbook.SaveAs call C:\\logs\\log.xls"));
    ASSERT_NE(save, calls.end());
    EXPECT_EQ(std::vector<QString>(save + 1, calls.end()), c.after) << "started " << c.started;
    EXPECT_TRUE(excel.balanced());
  }
}

// A failure at the Value put ends the export before SaveAs. Because started is true, Close(false)
// and Quit follow as the last three calls.
TEST(ExcelComExporterTest, AnEarlierFailureStopsTheExportWithItsText) {
  FakeExcel excel;
  excel.recording.failOn = QStringLiteral("Range.Value");
  EXPECT_THROW(ExportThroughExcel(excel.application(), true, LogTable::NewLog(), kFile), Error);
  const std::vector<QString> tail(excel.recording.calls.end() - 3, excel.recording.calls.end());
  EXPECT_EQ(tail, (std::vector<QString>{"Range.Value put array 1..2 x 1..11",
                                        "Workbook.Close call false", "Application.Quit call"}));
}

// What the exporter does where Excel is not installed (as under Wine).
class RecordingExporter : public LogExporter {
 public:
  explicit RecordingExporter(std::vector<QString>& files) : files_(files) {}
  void Export(const LogTable&, const QString& fileName) override { files_.push_back(fileName); }

 private:
  std::vector<QString>& files_;
};

// Skipped where the Excel ProgID resolves. Without a fallback, Export throws "Excel OLE server not
// found". With one, the fallback receives the file name unchanged, still with forward slashes.
TEST(ExcelComExporterTest, WithoutExcelTheOtherExporterWritesOrTheExportFails) {
  CLSID clsid;
  if (SUCCEEDED(CLSIDFromProgID(L"excel.application", &clsid))) {
    GTEST_SKIP() << "Excel is installed here";
  }
  try {
    ExcelComExporter().Export(LogTable::NewLog(), kFile);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), QStringLiteral("Excel OLE server not found"));
  }
  std::vector<QString> files;
  ExcelComExporter(std::make_unique<RecordingExporter>(files)).Export(LogTable::NewLog(), kFile);
  EXPECT_EQ(files, std::vector<QString>{kFile});
}

}  // namespace
}  // namespace orvex
