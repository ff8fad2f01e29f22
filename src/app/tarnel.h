#pragma once
// Tarnel's controller: the one object that owns every piece of the application's state — the
// store, the tray item, the panel and its views, the timers, the shortcuts, the pending copy
// and the flags. It is declared here once; its methods live in the folder of the subsystem
// they belong to (src/capture/flow.cpp defines Tarnel::collect, src/panel/opening.cpp
// Tarnel::show, and so on). Views draw and report input; they hold no history data.
//
// The desktop comes in through the constructor (`PlatformServices`): main() wires the X11
// set, tests wire the fakes. Everything runs on the main thread; background work hands its
// result back through `Timers::runOnMain`, and stale results are recognised by the
// generation counters (`copySequence`, `previewToken`, `hoverToken`).

#include <QImage>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/hot_keys.h"
#include "platform/workspace.h"
#include "selection/browser.h"
#include "store/memory.h"

class Pasteboards;
class Pasteboard;
class Settings;
class Paths;
class SingleInstance;
class StatusItem;
class KeyObserver;
class MouseObserver;
class SyntheticKeys;
class SecureInput;
class AccessibleElement;
struct MouseEvent;

class QMenu;

class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QWidget;
class Shelf;
class Canvas;
class HistoryTable;
class PhotoPane;

// The desktop services the controller uses; each outlives the controller.
struct PlatformServices {
    Pasteboards& pasteboards;
    Workspace& workspace;
    Settings& settings;
    Paths& paths;
    SingleInstance& instance;
    Clock& clock;
    Timers& timers;
    StatusItem& statusItem;
    HotKeys& hotKeys;
    KeyObserver& keyObserver;
    MouseObserver& mouseObserver;
    SyntheticKeys& syntheticKeys;
    SecureInput& secureInput;
};

// Status of a hot-key event that was handled, and of one left for other handlers.
inline constexpr int kEventHandled = 0;
inline constexpr int kEventNotHandled = -9874;

// The shared Ctrl+C value of the save shortcut (the user's own copy keystroke).
inline constexpr int kSharedCopyShortcut = 182;

class Tarnel {
  public:
    explicit Tarnel(PlatformServices platform);
    ~Tarnel();
    Tarnel(const Tarnel&) = delete;
    Tarnel& operator=(const Tarnel&) = delete;

    PlatformServices& platform() { return sys; }

    // --- Entry point and launch (src/app) ---
    // The launch sequence; false when another copy already runs (the caller then exits).
    bool applicationDidFinishLaunching();
    // Makes sure the store is open; retried by every call after a failure.
    bool ready();
    // Reopening the application with no visible window shows the panel. Always false.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void quit();
    // A pressed hot key: kEventHandled, or kEventNotHandled for a foreign signature or id.
    int hotKeyHandler(HotKeyId key);
    // The maintenance timer's work: purge, release the cache, reload an open list.
    void maintain();
    // Puts a symbol on the tray item with the description assistive tools read for it.
    void setStatusSymbol(const QString& symbol, const QString& description);

    // --- Capture flow and feedback (src/capture/flow.cpp) ---
    void saveNow();
    void collect(bool manual);
    // nullopt reports a success.
    void feedback(const std::optional<QString>& message, bool manual);
    void notify(const QString& message);

    // --- Shortcuts (src/shortcuts) ---
    void configure();
    void shortcuts();
    void copyMode(bool shared);

    // --- Panel (src/panel) ---
    void build();
    void show();
    void toggle();
    void statusClick(bool context);
    void close();
    void windowDidResignKey();
    void clearPanel();
    void reload();
    std::optional<ItemRow> selected();
    void selectionChanged();
    void refreshStatus();
    void choose();
    void star();
    void deleteItem();
    void tab(qint64 filter);
    // The application-wide key filter: true when the key was consumed.
    bool route(QKeyEvent* event);
    bool panelVisible() const;
    // Copies the selected item back (and pastes it when `paste` and the setting allow).
    void use(bool paste);
    void sendSelectionTo(Pasteboard& board, bool paste);
    // Arrow keys and Tab over the list; true when handled.
    bool navigateList(QKeyEvent* event);
    // The search field's text was edited.
    void searchChanged();
    // Selects one row and scrolls it into view; an index outside the list is ignored.
    void selectIndex(qint64 index);
    // The dialog attached to the panel (the shortcuts dialog), null when none.
    QPointer<QWidget> sheet;

    // --- Entry points of features that come later; empty until they are built ---
    void copySelection();             // copy the selection of the application in front
    void cancelCopy();                // forget a pending copy
    void finishPendingCopy();         // settle a pending copy before the panel opens
    bool waitingForCopyPermission();  // shared Ctrl+C waits for its permission
    void retryPermission();           // poll for that permission
    void refreshPermission();         // re-read it when the panel opens
    void requestCopyPermission();     // ask for it
    bool startCopyTap();              // observe the user's own Ctrl+C; true when running
    void stopCopyTap();
    void configureShots();   // the screenshot companion's port
    void chromeFocus();      // browser rules when an application comes to the front
    void checkChromeMenu();  // settle a browser context-menu watch
    void indexNext();        // recognise the next saved picture
    void toggleOCR();
    void menu(QWidget* sender = nullptr);  // the tray menu, under the sender when given
    void resetViewer();
    void showPhoto(const std::optional<ItemRow>& row);
    void loadLiveThumb();
    void doubleClick();

    // --- Starting with the login session (src/app/login_item.cpp) ---
    // The check mark of the tray menu's item kLoginItemTitle: the autostart entry exists and
    // the session will start it.
    bool startsAtLogin();
    // The item's action: writes or removes the autostart entry; a failure shows the panel
    // with its message.
    void toggleLogin();

    // --- Tray menu and preferences (src/app/status_menu.cpp) ---
    // The tray menu as it stands now, built afresh; the caller owns it.
    QMenu* statusMenu();
    // Asks on the panel, then deletes every unpinned item.
    void wipe();
    // Switches pasting straight into the application that was in front.
    void togglePaste();
    // Adds the application to the excluded list, or takes it out again.
    void exclude(const QString& bundle);

    // --- Browser rules (src/selection/browser.cpp) ---
    // True when the identifier is a browser's and its context-menu pictures are saved.
    bool chromeImagesEnabled(const QString& bundle);
    // A mouse-down seen while a browser with picture capture is in front.
    void chromeClick(const MouseEvent& event);
    // One check of a running watch against a clipboard, the application in front and the
    // secure input state.
    void checkChromeBoard(Pasteboard& board, const QString& bundle, qint64 pid, bool secure);
    void endChromeMenu();
    // Switches context-menu pictures for that browser identifier.
    void toggleChrome(const QString& bundle);

    // --- Accessibility answers the menu and the browser watch need ---
    // (src/app/later_features.cpp; they come from `accessibilityAnswers` until the desktop's
    // accessibility service is wired into the controller.)
    bool accessibilityTrusted();  // this process may use accessibility
    bool passwordFieldFocused();  // a password field has the focus in the application in front
    void selectionAccess();       // switch accessibility on and open its settings
    void toggleShots();           // the screenshot companion's switch
    struct {
        bool trusted = false;
        bool passwordFocused = false;
    } accessibilityAnswers;

    // --- State: the controller's instance variables ---
    std::unique_ptr<Memory> store;
    QPointer<Shelf> panel;
    QPointer<QLineEdit> search;
    QPointer<QLabel> state;
    QPointer<QLabel> hint;
    QPointer<QLabel> empty;
    QPointer<QLabel> detail;
    QPointer<QPushButton> save;
    QPointer<QPushButton> copy;
    QPointer<QPushButton> pin;
    QPointer<QPushButton> remove;
    QPointer<QPushButton> keys;
    QPointer<QCheckBox> ocr;
    QPointer<HistoryTable> table;
    QPointer<Canvas> canvas;
    QPointer<PhotoPane> preview;
    QList<ItemRow> imageRows;
    std::optional<ItemRow> hovered;
    std::optional<ItemRow> pendingHover;
    bool gallery = false;
    bool previewActive = false;
    bool reloading = false;
    quint64 previewToken = 0;
    quint64 hoverToken = 0;
    QRect galleryBase;
    QList<QPushButton*> tabs;
    QList<ItemRow> rows;
    qint64 filter = 0;
    qint64 lastChange = 0;
    std::optional<ItemRow> liveImage;
    QImage liveThumb;
    int showKey = 0;
    int saveKey = 0;
    int selectionKey = 0;
    bool reading = false;
    bool listener = false;  // the shared Ctrl+C observer runs
    bool shotPort = false;
    BrowserWatch chrome;
    quint64 copySequence = 0;
    qint64 beforeCopy = 0;
    qint64 copyingPID = 0;
    QString copyingBundle;
    QString copyingName;
    TimerId permissionRetry = 0;
    qint64 permissionChecks = 0;
    QPointer<QPushButton> permissionButton;
    TimerId unload = 0;
    TimerId resignCheck = 0;  // pending confirmation that the panel lost the focus
    TimerId reset = 0;
    TimerId flash = 0;
    TimerId maintenance = 0;
    std::optional<RunningApplication> target;
    std::shared_ptr<AccessibleElement> focus;
    bool hotShow = false;
    bool hotSave = false;
    bool hotSelection = false;
    bool explicitSelection = false;
    HotKeyRef showRef = 0;
    HotKeyRef saveRef = 0;
    HotKeyRef selectionRef = 0;

  private:
    PlatformServices sys;
};
