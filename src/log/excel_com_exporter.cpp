#include "log/excel_com_exporter.h"

#include "core/error.h"
#include "log/column_letters.h"
#include "log/log_table.h"

#include <QDir>
#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

namespace orvex {
namespace {

// A BSTR owned for the length of a call.
class Bstr {
 public:
  explicit Bstr(const QString& text)
      : value_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()),
                                 static_cast<UINT>(text.size()))) {
    if (value_ == nullptr && !text.isEmpty()) throw Error(QStringLiteral("Out of memory"));
  }
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return value_; }

 private:
  BSTR value_;
};

// A VARIANT that clears itself.
class Variant {
 public:
  Variant() { VariantInit(&value_); }
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;

  static Variant Integer(long value) {
    Variant v;
    v.value_.vt = VT_I4;
    v.value_.lVal = value;
    return v;
  }
  static Variant Boolean(bool value) {
    Variant v;
    v.value_.vt = VT_BOOL;
    v.value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
  }
  static Variant Text(const QString& text) {
    Variant v;
    v.value_.vt = VT_BSTR;
    v.value_.bstrVal =
        SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), UINT(text.size()));
    if (v.value_.bstrVal == nullptr) throw Error(QStringLiteral("Out of memory"));
    return v;
  }
  // Takes ownership of `array`.
  static Variant Array(SAFEARRAY* array) {
    Variant v;
    v.value_.vt = VT_ARRAY | VT_VARIANT;
    v.value_.parray = array;
    return v;
  }

  Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }

  VARIANT* get() { return &value_; }
  const VARIANT& value() const { return value_; }

 private:
  VARIANT value_;
};

// The text of a failed automation call: the server's own description where it
// gave one, else the system's text for the result code.
QString AutomationErrorText(HRESULT result, const EXCEPINFO& exception) {
  if (result == DISP_E_EXCEPTION) {
    if (exception.bstrDescription != nullptr && SysStringLen(exception.bstrDescription) > 0) {
      return QString::fromWCharArray(exception.bstrDescription,
                                     int(SysStringLen(exception.bstrDescription)));
    }
    if (exception.scode != 0) result = exception.scode;
  }
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  QString message;
  if (length > 0 && text != nullptr) message = QString::fromWCharArray(text, int(length)).trimmed();
  LocalFree(text);
  if (message.isEmpty()) {
    message = QStringLiteral("Automation error 0x%1")
                  .arg(static_cast<unsigned long>(result), 8, 16, QLatin1Char('0'));
  }
  return message;
}

// An automation object called by member name, as a script would call it.
class Automation {
 public:
  // Takes over one reference to `object`.
  explicit Automation(IDispatch* object) : object_(object) {}
  ~Automation() {
    if (object_ != nullptr) object_->Release();
  }
  Automation(Automation&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Automation(const Automation&) = delete;
  Automation& operator=(const Automation&) = delete;

  // A member that gives another object: a property or a method, with arguments.
  Automation object(const wchar_t* name, WORD kind, std::vector<Variant> arguments = {}) {
    Variant result = call(name, kind, std::move(arguments), false);
    const VARIANT& value = result.value();
    if (value.vt != VT_DISPATCH || value.pdispVal == nullptr) {
      throw Error(
          QStringLiteral("Excel returned no object for %1").arg(QString::fromWCharArray(name)));
    }
    value.pdispVal->AddRef();
    return Automation(value.pdispVal);
  }
  void method(const wchar_t* name, std::vector<Variant> arguments = {}) {
    call(name, DISPATCH_METHOD, std::move(arguments), false);
  }
  void put(const wchar_t* name, Variant value) {
    std::vector<Variant> arguments;
    arguments.push_back(std::move(value));
    call(name, DISPATCH_PROPERTYPUT, std::move(arguments), true);
  }

 private:
  Variant call(const wchar_t* name, WORD kind, std::vector<Variant> arguments, bool put) {
    DISPID member = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT result = object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member);
    if (FAILED(result)) {
      EXCEPINFO none{};
      throw Error(AutomationErrorText(result, none));
    }
    // Arguments go in reverse order.
    std::vector<VARIANT> reversed;
    reversed.reserve(arguments.size());
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) reversed.push_back(*it->get());
    DISPID namedPut = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{reversed.data(), put ? &namedPut : nullptr, UINT(reversed.size()),
                          put ? 1u : 0u};
    Variant value;
    EXCEPINFO exception{};
    UINT badArgument = 0;
    result = object_->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters,
                             put ? nullptr : value.get(), &exception, &badArgument);
    const QString failure = FAILED(result) ? AutomationErrorText(result, exception) : QString();
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    if (FAILED(result)) throw Error(failure);
    return value;
  }

  IDispatch* object_;
};

// Every cell of the table as text, rows first, in a two-dimensional array
// whose indices start at 1 as Excel's ranges do.
Variant TableArray(const LogTable& table) {
  SAFEARRAYBOUND bounds[2] = {{ULONG(table.rowCount()), 1}, {ULONG(table.columnCount()), 1}};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (array == nullptr) throw Error(QStringLiteral("Out of memory"));
  Variant owner = Variant::Array(array);
  for (int row = 0; row < table.rowCount(); ++row) {
    const RowRecord record = table.row(row);
    for (int column = 0; column < table.columnCount(); ++column) {
      Variant cell = Variant::Text(ExportCellText(CellText(record.cell(column))));
      LONG index[2] = {row + 1, column + 1};
      if (FAILED(SafeArrayPutElement(array, index, cell.get()))) {
        throw Error(QStringLiteral("Out of memory"));
      }
    }
  }
  return owner;
}

// COM for this thread while an export runs.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

// The running Excel, or a new one; nullptr when neither can be had.
IDispatch* ConnectToExcel(bool& started) {
  started = false;
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(L"excel.application", &clsid))) return nullptr;
  IUnknown* running = nullptr;
  if (SUCCEEDED(GetActiveObject(clsid, nullptr, &running)) && running != nullptr) {
    IDispatch* excel = nullptr;
    const HRESULT result = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&excel));
    running->Release();
    if (SUCCEEDED(result) && excel != nullptr) return excel;
  }
  IDispatch* excel = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&excel))) ||
      excel == nullptr) {
    return nullptr;
  }
  started = true;
  return excel;
}

}  // namespace

ExcelComExporter::ExcelComExporter(std::unique_ptr<LogExporter> withoutExcel)
    : withoutExcel_(std::move(withoutExcel)) {}

ExcelComExporter::~ExcelComExporter() = default;

void ExcelComExporter::Export(const LogTable& table, const QString& fileName) {
  ComApartment apartment;
  bool started = false;
  IDispatch* excel = ConnectToExcel(started);
  if (excel == nullptr) {
    if (withoutExcel_) {
      withoutExcel_->Export(table, fileName);
      return;
    }
    throw Error(QStringLiteral("Excel OLE server not found"));
  }
  ExportThroughExcel(excel, started, table, fileName);
  excel->Release();
}

void ExportThroughExcel(IDispatch* excel, bool started, const LogTable& table,
                        const QString& fileName) {
  excel->AddRef();
  Automation application(excel);
  std::optional<Automation> workbook;
  try {
    Automation workbooks = application.object(L"WorkBooks", DISPATCH_PROPERTYGET);
    workbook.emplace(workbooks.object(L"Add", DISPATCH_METHOD));
    Automation sheets = workbook->object(L"Sheets", DISPATCH_PROPERTYGET);
    std::vector<Variant> first;
    first.push_back(Variant::Integer(1));
    Automation sheet =
        sheets.object(L"Item", DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(first));
    const QString address =
        QStringLiteral("A1:%1%2").arg(ColumnLetters(table.columnCount())).arg(table.rowCount());
    std::vector<Variant> where;
    where.push_back(Variant::Text(address));
    Automation range = sheet.object(L"Range", DISPATCH_PROPERTYGET, std::move(where));
    // Cells formatted as text before they are filled keep every text as it is:
    // Excel would otherwise read "21.07.2021" as a date, "12,7" as a number and
    // "=1+1" as a formula.
    range.put(L"NumberFormat", Variant::Text(QStringLiteral("@")));
    range.put(L"Value", TableArray(table));
    std::vector<Variant> name;
    name.push_back(Variant::Text(QDir::toNativeSeparators(fileName)));
    // A failed save is reported like any other automation error: no file was written.
    workbook->method(L"SaveAs", std::move(name));
  } catch (const Error&) {
    // An Excel started for us is invisible: its question about the unsaved
    // workbook would never be answered, so the workbook is closed unsaved before
    // it quits. The export's own error is the one reported.
    if (started) {
      try {
        if (workbook) {
          std::vector<Variant> dontSave;
          dontSave.push_back(Variant::Boolean(false));
          workbook->method(L"Close", std::move(dontSave));
        }
        application.method(L"Quit");
      } catch (const Error&) {
      }
    }
    throw;
  }
  // A running Excel keeps the new workbook open; one started for us quits.
  if (started) application.method(L"Quit");
}

}  // namespace orvex
