/*
 * Wraps a banner library that is loaded at run time in a widget. The constructor loads the library
 * and binds each entry point by name. StartAdLibrary starts it with the stored settings and
 * registers three callbacks, and later setters pass their values on while it runs. The callbacks
 * post messages to CallbackWindow, which HandleCallbackMessage turns into a repaint or an event.
 * Painting hands the library a pixel buffer to draw into. The tables below turn option and status
 * bit masks into sets and back.
 */
#include "controls/AdImage.h"

#include <QMouseEvent>
#include <QPainter>

#include <string>
#include <utility>

#include "controls/HandCursor.h"
#include "platform/Dialogs.h"
#include "platform/Library.h"
#include "platform/Messages.h"

namespace {

// Each option's bit in the mask handed to Startup; adoAll has no single bit here and is handled
// through kAllOptions.
constexpr std::pair<TAdOption, std::uint32_t> kOptionBits[] = {
    {TAdOption::adoNoConnect, 0x1},
    {TAdOption::adoNoDialOnDemand, 0x2},
    {TAdOption::adoDelayedStartup, 0x4},
};
// The mask that stands for adoAll: every bit is set, so it covers bits no single option names.
constexpr std::uint32_t kAllOptions = 0xFFFFFFFF;

// Maps each bit of the word filled by GetStatus to its status flag; bits not listed here are
// dropped.
constexpr std::pair<TAdStatus, std::uint32_t> kStatusBits[] = {
    {TAdStatus::adiWinsockStarted, AdStatusWinsockStarted},
    {TAdStatus::adiNetworkIsUp, AdStatusNetworkIsUp},
    {TAdStatus::adiConnectHasFailed, AdStatusConnectHasFailed},
    {TAdStatus::adiConnectHasWorked, AdStatusConnectHasWorked},
    {TAdStatus::adiProxyHasFailed, AdStatusProxyHasFailed},
    {TAdStatus::adiProxyHasWorked, AdStatusProxyHasWorked},
    {TAdStatus::adiClickHasFailed, AdStatusClickHasFailed},
    {TAdStatus::adiClickHasWorked, AdStatusClickHasWorked},
    {TAdStatus::adiIdle, AdStatusIdle},
    {TAdStatus::adiConnecting, AdStatusConnecting},
    {TAdStatus::adiWorking, AdStatusWorking},
};

// The format that suits a control of the given size best.
TAdImageSize FormatFor(int W, int H) {
  using enum TAdImageSize;
  // Width picks the format first, and height only matters in the 104 to 134 band. For example,
  // W=120 and H=100 fail H<75 and pass H<108, which gives ADS120x90.
  if (W < 60) return ads50x200;
  if (W < 79) return ads70x70;
  if (W < 104) return ADS88x31;
  if (W < 135) return H < 75 ? ADS120x60 : H < 108 ? ADS120x90 : H < 182 ? ADS125x125 : ADS120x240;
  if (W < 192) return ads150x40;
  if (W < 267) return ADS234x60;
  if (W < 346) return ads300x50;
  if (W < 430) return ADS392x72;
  return ADS468x60;
}

// Shows the message in a box titled "Assertion Failed".
void Report(const std::string& message) { platform::ShowMessage(message, "Assertion Failed"); }

// What the library's callbacks ask of the control.
enum : platform::UINT { MsgRepaint = platform::WM_USER + 1, MsgNetworkRequest, MsgAdRecorded };

}  // namespace

// The library may call back from any thread: the control acts on its own
// thread, later, through its message window.
void TAdImage::RepaintCallback(void* control) {
  // The control was registered as the callback data in StartAdLibrary, so the cast gets it back.
  // Posting returns at once and does not wait for the repaint.
  platform::PostMessageA(static_cast<TAdImage*>(control)->CallbackWindow.Handle(), MsgRepaint, 0, 0);
}

void TAdImage::NetworkRequestCallback(void* control) {
  platform::PostMessageA(static_cast<TAdImage*>(control)->CallbackWindow.Handle(), MsgNetworkRequest, 0, 0);
}

void TAdImage::AdRecordedCallback(void* control) {
  platform::PostMessageA(static_cast<TAdImage*>(control)->CallbackWindow.Handle(), MsgAdRecorded, 0, 0);
}

// Runs on the control's thread. The two events are skipped when no handler is set.
void TAdImage::HandleCallbackMessage(platform::UINT msg) {
  if (msg == MsgRepaint) update();
  if (msg == MsgNetworkRequest && OnNetworkRequest) OnNetworkRequest(this);
  if (msg == MsgAdRecorded && OnAdCounted) OnAdCounted(this);
}

template <class Proc>
void TAdImage::Bind(Proc*& proc, const char* name, const char* reportedName) {
  // A name that is not found leaves proc null, so every later Call through it returns 0 rather
  // than calling.
  proc = reinterpret_cast<Proc*>(platform::GetProcAddress(LibraryHandle, name));
  if (!proc) Report(std::string("Couldn't find address of ") + (reportedName ? reportedName : name));
}

TAdImage::TAdImage(QWidget* AOwner) : QWidget(AOwner) {
  // paintEvent covers the whole widget with Bitmap, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(controls::HandPointer());
  // Matches the default format ADS468x60 until a size is set.
  resize(468, 60);
  // A failed load is reported, and construction goes on to bind the entry points.
  LibraryHandle = platform::LoadLibraryA("advert.dll");
  if (!LibraryHandle) Report("Couldn't load advert.dll");
  Bind(Lib.Startup, "_Startup");
  Bind(Lib.Paint, "_Paint");
  Bind(Lib.OnClick, "_OnClick");
  Bind(Lib.SetCallback, "_SetCallback");
  Bind(Lib.SetNetworkCallback, "_SetNetworkCallback");
  Bind(Lib.SetAdRecordedCallback, "_SetAdRecordedCallback");
  Bind(Lib.SetBandwidthThrottle, "_SetBandwidthThrottle");
  Bind(Lib.SetMinimumAdDisplayTime, "_SetMinimumAdDisplayTime");
  Bind(Lib.IsConnectOkay, "_IsConnectOkay");
  Bind(Lib.RetryConnect, "_RetryConnect");
  // Looked up as "_SetNetworkState" but reported as "_AdSetNetworkState" when missing.
  Bind(Lib.SetNetworkState, "_SetNetworkState", "_AdSetNetworkState");
  Bind(Lib.SetProxy, "_SetProxy");
  Bind(Lib.GetStatus, "_GetStatus");
  Bind(Lib.UseDefaultAd, "_UseDefaultAd");
  Bind(Lib.Shutdown, "_Shutdown");
  Bind(Lib.DebugTriggerEvent, "_debugTriggerEvent");
}

TAdImage::~TAdImage() {
  // Shutdown goes through the library, so it must run before the library is released.
  if (Started) Call(Lib.Shutdown);
  if (LibraryHandle) platform::FreeLibrary(LibraryHandle);
}

void TAdImage::Loaded() {
  if (FAutoLoad) StartAdLibrary();
}

bool TAdImage::StartAdLibrary() {
  if (Started) return false;
  // The format is passed as its ordinal in TAdImageSize.
  const auto format = static_cast<std::uint8_t>(FSize);
  // When Startup fails, Started stays false, so a later call may try again.
  if (!Call(Lib.Startup, LibraryHandle, 0, FProgramID, std::uint32_t{format}, FOptionsMask)) return false;
  Started = true;
  // The && chain stops at the first step that returns 0, so the later settings are then never
  // sent, yet Started stays true.
  const bool succeeded =
      Call(Lib.SetCallback, &RepaintCallback, this) && Call(Lib.SetNetworkCallback, &NetworkRequestCallback, this) &&
      Call(Lib.SetAdRecordedCallback, &AdRecordedCallback, this) &&
      Call(Lib.SetBandwidthThrottle, FBandwidthThrottle) && Call(Lib.SetMinimumAdDisplayTime, FMinimumAdDisplayTime);
  // Repaints so the library can draw into the control at once.
  update();
  return succeeded;
}

void TAdImage::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  setGeometry(ALeft, ATop, AWidth, AHeight);
  SetSize(FormatFor(AWidth, AHeight));
}

void TAdImage::SetSize(TAdImageSize Value) {
  FSize = Value;
  const AdFormatSize& pixels = AdFormatSizes[static_cast<int>(Value)];
  // AdFormatSizes is indexed by the format's ordinal. The position is kept and only the size
  // snaps.
  setGeometry(x(), y(), pixels.width, pixels.height);
}

TAdOptionSet TAdImage::Options() const {
  TAdOptionSet options;
  for (const auto& [option, bit] : kOptionBits)
    if (FOptionsMask & bit) options.Include(option);
  // adoAll is reported only when the mask is all ones. For example, mask 0x7 gives the three
  // options but not adoAll.
  if (FOptionsMask == kAllOptions) options.Include(TAdOption::adoAll);
  return options;
}

void TAdImage::SetOptions(const TAdOptionSet& Value) {
  FOptionsMask = 0;
  for (const auto& [option, bit] : kOptionBits)
    if (Value.Contains(option)) FOptionsMask |= bit;
  // adoAll overrides the single bits, so the mask becomes all ones.
  if (Value.Contains(TAdOption::adoAll)) FOptionsMask = kAllOptions;
}

void TAdImage::SetBandwidthThrottle(std::int32_t Value) {
  FBandwidthThrottle = Value;
  // Before the start, the value is only stored, and StartAdLibrary sends it.
  if (Started) Call(Lib.SetBandwidthThrottle, Value);
}

void TAdImage::SetMinimumAdDisplayTime(std::int32_t Value) {
  FMinimumAdDisplayTime = Value;
  if (Started) Call(Lib.SetMinimumAdDisplayTime, Value);
}

bool TAdImage::NetworkIsUp() {
  std::uint32_t state = 0;
  // False when not started, when the call fails, or when the library reports state 0.
  return Started && Call(Lib.IsConnectOkay, &state) && state != 0;
}

void TAdImage::SetNetworkIsUp(bool Value) {
  // true is sent as all ones and false as 0. Before the start, nothing is sent or stored.
  if (Started) Call(Lib.SetNetworkState, Value ? 0xFFFFFFFFu : 0u);
}

TAdStatusSet TAdImage::Status() {
  std::uint32_t flags = 0;
  // Called even before the start. If the call does nothing, flags stays 0 and the set comes back
  // empty.
  Call(Lib.GetStatus, &flags, 0);
  TAdStatusSet status;
  for (const auto& [flag, bit] : kStatusBits)
    if (flags & bit) status.Include(flag);
  return status;
}

void TAdImage::Click() {
  if (OnClick) OnClick(this);
  Call(Lib.OnClick);
}

void TAdImage::paintEvent(QPaintEvent*) {
  // The buffer is made anew only when the size changes, and it is filled with the background so
  // that parts the library leaves untouched do not show garbage.
  if (Bitmap.size() != size()) {
    Bitmap = QImage(size(), QImage::Format_RGB32);
    Bitmap.fill(palette().color(backgroundRole()));
  }
  if (!Bitmap.isNull()) {
    // The library gets the width, the height, the row stride in bytes and the 32-bit pixels of
    // Bitmap, and paints straight into them.
    AdDeviceContext dc{Bitmap.width(), Bitmap.height(), static_cast<std::int32_t>(Bitmap.bytesPerLine()),
                       reinterpret_cast<std::uint32_t*>(Bitmap.bits())};
    Call(Lib.Paint, &dc, 0, 0);
  }
  QPainter(this).drawImage(0, 0, Bitmap);
}

void TAdImage::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Pressed = true;
}

void TAdImage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A click needs a left press on the control and a left release inside its rect; releasing
  // outside cancels it.
  const bool clicked = Pressed && rect().contains(event->position().toPoint());
  Pressed = false;
  if (clicked) Click();
}
