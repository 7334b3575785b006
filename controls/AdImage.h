#pragma once
// The advertising banner: a control that shows what the banner library
// ("advert.dll") draws and passes clicks and settings on to it. The control
// draws nothing of its own.

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "advert/Advert.h"
#include "platform/EnumSet.h"
#include "platform/Messages.h"
#include "platform/WinTypes.h"

// Banner formats, in the order of their ordinals.
enum class TAdImageSize {
  ads150x40,
  ADS468x60,
  ads300x50,
  ads70x70,
  ads50x200,
  ADS392x72,
  ADS234x60,
  ADS125x125,
  ADS120x90,
  ADS120x60,
  ADS88x31,
  ADS120x240
};

enum class TAdOption { adoNoConnect, adoNoDialOnDemand, adoDelayedStartup, adoAll };
using TAdOptionSet = platform::EnumSet<TAdOption>;

enum class TAdStatus {
  adiWinsockStarted,
  adiNetworkIsUp,
  adiConnectHasFailed,
  adiConnectHasWorked,
  adiProxyHasFailed,
  adiProxyHasWorked,
  adiClickHasFailed,
  adiClickHasWorked,
  adiIdle,
  adiConnecting,
  adiWorking
};
using TAdStatusSet = platform::EnumSet<TAdStatus>;

using TCallbackEvent = std::function<void(QObject* Sender)>;

class TAdImage : public QWidget {
  Q_OBJECT

 public:
  // Loads and binds the library; a missing library or entry point is reported
  // in a message box, and the control is made all the same.
  explicit TAdImage(QWidget* AOwner = nullptr);
  // Shuts the library down when it was started, then releases it.
  ~TAdImage() override;

  // The owner calls this once it has applied its settings: with AutoLoad set,
  // the library is started.
  void Loaded();
  // Starts the library with the current settings; true when every step of the
  // start succeeded. Does nothing (false) once started.
  bool StartAdLibrary();

  // Applies the bounds, then takes the banner format that suits them best,
  // which snaps the control to that format's size.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  // Raises OnClick, then tells the library.
  void Click();

  bool AutoLoad() const { return FAutoLoad; }
  void SetAutoLoad(bool Value) { FAutoLoad = Value; }
  std::int32_t ProgramID() const { return FProgramID; }
  void SetProgramID(std::int32_t Value) { FProgramID = Value; }
  TAdImageSize Size() const { return FSize; }
  void SetSize(TAdImageSize Value);
  TAdOptionSet Options() const;
  void SetOptions(const TAdOptionSet& Value);
  std::int32_t BandwidthThrottle() const { return FBandwidthThrottle; }
  void SetBandwidthThrottle(std::int32_t Value);
  std::int32_t MinimumAdDisplayTime() const { return FMinimumAdDisplayTime; }
  void SetMinimumAdDisplayTime(std::int32_t Value);
  bool NetworkIsUp();
  void SetNetworkIsUp(bool Value);
  TAdStatusSet Status();

  TCallbackEvent OnClick;
  TCallbackEvent OnNetworkRequest;
  TCallbackEvent OnAdCounted;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Calls an entry point with the context first; 0 when it was not found.
  template <class Proc, class... Args>
  AdResult Call(Proc* proc, Args... args) {
    return proc ? proc(&AdContext, args...) : 0;
  }
  // Looks an entry point up; a missing one is reported by its name, or by
  // reportedName when given.
  template <class Proc>
  void Bind(Proc*& proc, const char* name, const char* reportedName = nullptr);
  // The library's callbacks, with the control as their data.
  static void RepaintCallback(void* control);
  static void NetworkRequestCallback(void* control);
  static void AdRecordedCallback(void* control);
  void HandleCallbackMessage(platform::UINT msg);

  bool FAutoLoad = true;
  std::int32_t FProgramID = 0;
  TAdImageSize FSize = TAdImageSize::ADS468x60;
  std::uint32_t FOptionsMask = 0;
  std::int32_t FBandwidthThrottle = 2147483647;
  std::int32_t FMinimumAdDisplayTime = 0;

  platform::HMODULE LibraryHandle = nullptr;
  bool Started = false;
  std::uint32_t ContextCell = 0;
  ::AdContext AdContext{&ContextCell, 0};
  QImage Bitmap;
  bool Pressed = false;
  // Where the callbacks post: what they ask for happens on the control's thread.
  platform::MessageWindow CallbackWindow{[this](platform::UINT msg, platform::WPARAM, platform::LPARAM) {
    HandleCallbackMessage(msg);
  }};

  // The library's entry points; null when not found.
  struct EntryPoints {
    decltype(&AdStartup) Startup = nullptr;
    decltype(&AdPaint) Paint = nullptr;
    decltype(&AdOnClick) OnClick = nullptr;
    decltype(&AdSetCallback) SetCallback = nullptr;
    decltype(&AdSetNetworkCallback) SetNetworkCallback = nullptr;
    decltype(&AdSetAdRecordedCallback) SetAdRecordedCallback = nullptr;
    decltype(&AdSetBandwidthThrottle) SetBandwidthThrottle = nullptr;
    decltype(&AdSetMinimumAdDisplayTime) SetMinimumAdDisplayTime = nullptr;
    decltype(&AdIsConnectOkay) IsConnectOkay = nullptr;
    decltype(&AdRetryConnect) RetryConnect = nullptr;
    decltype(&AdSetNetworkState) SetNetworkState = nullptr;
    decltype(&AdSetProxy) SetProxy = nullptr;
    decltype(&AdGetStatus) GetStatus = nullptr;
    decltype(&AdUseDefaultAd) UseDefaultAd = nullptr;
    decltype(&AdShutdown) Shutdown = nullptr;
    decltype(&AdDebugTriggerEvent) DebugTriggerEvent = nullptr;
  } Lib;
};
