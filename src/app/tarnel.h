// SPDX-License-Identifier: GPL-3.0-or-later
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

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include "ocr/indexing.h"
#include "platform/clock.h"
#include "platform/hot_keys.h"
#include "platform/message_port.h"
#include "platform/synthetic_keys.h"
#include "platform/workspace.h"
#include "selection/browser.h"
#include "store/memory.h"
#include "viewer/viewer.h"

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
class Accessibility;
class Notifications;
struct MouseEvent;

class QMenu;

class QLabel;
class QWindow;
class ReopenPort;
enum class RemoteRequest;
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
    Accessibility& accessibility;
    MessagePorts& messagePorts;
    Notifications& notifications;
};

// A copy awaited from another application: started by the copy-selection shortcut or by the
// user's own Ctrl+C, settled by the checks that follow it.
struct PendingCopy {
    qint64 copyingPID = 0;           // the process expected to change the clipboard; 0: none
    QString copyingBundle;           // its identifier
    QString copyingName;             // its name, saved as the item's source
    qint64 beforeCopy = 0;           // the clipboard's change count when the copy started
    bool explicitSelection = false;  // started by the copy-selection shortcut
    quint64 copySequence = 0;        // generation; every cancel voids the checks already scheduled
};

// The permission the shared Ctrl+C waits for, and its poll.
struct CopyPermission {
    TimerId permissionRetry = 0;  // the poll's repeating timer
    qint64 permissionChecks = 0;  // ticks of the current poll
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
    // A request from another start of the program: started again, or a command-line action.
    void handleRemoteRequest(RemoteRequest request);
    // True while a window of ours (the panel or its dialog) is on screen.
    bool hasVisibleWindows() const;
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
    // nullopt reports a success. `warning` false shows a message with the success symbol: a
    // note on something that did work (a copy whose paste is left to the user).
    void feedback(const std::optional<QString>& message, bool manual, bool warning = true);
    void notify(const QString& message);

    // --- Shortcuts (src/shortcuts) ---
    void configure();
    void shortcuts();
    void copyMode(bool shared);

    // --- Panel (src/panel) ---
    void build();
    // Rehearses the first opening in idle time after launch (rehearse), so that it costs no
    // more than a later one; the panel is not kept.
    void scheduleRehearsal();
    void rehearse();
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
    // The application-wide key filter for a key sent to `window`: true when the key was
    // consumed. Only keys of the panel's own window are the panel's.
    bool route(QKeyEvent* event, QWindow* window);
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
    // Repaints the listed rows' ages now and whenever one of them changes next.
    void refreshAges();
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
    void configureShots();  // the screenshot companion's port
    // --- Screenshot link (src/screenshot) ---
    // Closes the port and opens the one named, or none.
    void listenForShots(const std::optional<QString>& name);
    // Switches the link on or off ("skipPictavor"); the tray menu's item calls it.
    void toggleShots();
    // A message on the port: its id and data, validated before anything is read.
    void shotCallback(qint64 messageId, const QByteArray& data);
    // Saves the capture handed over under `uuid`; `change` is the clipboard change it made.
    void receiveShot(const QUuid& uuid, qint64 change);
    void chromeFocus();      // browser rules when an application comes to the front
    void checkChromeMenu();  // settle a browser context-menu watch
    void indexNext();        // recognise the next saved picture
    void toggleOCR();
    void menu(QWidget* sender = nullptr);  // the tray menu, under the sender when given
    void loadLiveThumb();

    // --- Picture viewer (src/viewer): side preview, hover preview, gallery ---
    void stopPreview();
    void resetViewer();
    QRect listFrame();
    void layoutPreview(bool want);
    // The small stored image of a picture row (the live row's icon for the live row).
    QImage tiny(const ItemRow& row);
    void showPhoto(const std::optional<ItemRow>& row);
    void hoverRow(qint64 index);
    void applyHover(const std::optional<ItemRow>& row);
    void openRow(qint64 index);
    void doubleClick();
    void enterGallery();
    void exitGallery();
    void updateStrip();
    void pictureAt(qint64 index);
    void previousPicture();
    void nextPicture();
    void selectThumbnail(qint64 tag);
    void copyPicture();
    // Every key of the panel while the gallery is open; always consumed.
    bool galleryKey(QKeyEvent* event);
    // The full bytes of a picture row: the stored data, or the clipboard's for the live row
    // while it is unchanged and may be read. Empty when there are none.
    QByteArray pictureBytes(const ItemRow& row);
    // Shows a decoded picture, unless a newer one was asked for since.
    void applyDecoded(quint64 token, const QImage& picture, QSize pixels);

    // --- Starting with the login session (src/app/login_item.cpp) ---
    // The check mark of the tray menu's item kLoginItemTitle: the autostart entry exists and
    // the session will start it.
    bool startsAtLogin();
    // The item's action: writes or removes the autostart entry; a failure shows the panel
    // with its message.
    void toggleLogin();

    // --- Selection copy (src/selection) ---
    // Switches accessibility on, opens the desktop's accessibility settings and tells the user
    // how it went (the header follows at once); a failure is left to the caller to tell when
    // `reportFailure` is false. True when this process is trusted afterwards.
    bool selectionAccess(bool reportFailure = true);
    // Starts a pending copy for the process (cancelling any earlier one); an excluded
    // application starts none.
    void beginCopy(qint64 change, qint64 pid, const QString& bundle, const QString& name);
    // One check of the pending copy against a clipboard, the process in front and the secure
    // input state; saves when the copied content has arrived.
    void checkCopyOn(Pasteboard& board, qint64 frontPid, bool secure);
    // Saves what another application copied (`change`: the count it was seen at) with its
    // name as source; on success the list shows it first. Reports the outcome either way.
    void saveCopied(Pasteboard& board, const QString& source, qint64 change, bool imagesOnly,
                    bool manual);
    // The six checks of the current pending copy.
    void scheduleCopy();
    // A plain Ctrl+C of the user, seen by the key observer.
    // changeBefore: the clipboard's count from before a copy seen as its change; -1 for a key.
    void observeCopy(qint64 changeBefore = -1);
    // Restarts a key observer that the desktop stopped.
    void resumeListening();
    // Remembers that this process sent a Ctrl+C, so the key observer does not take it for
    // the user's.
    void noteOwnCopyKeys();
    // Copies the text the application in front highlighted (the primary selection) to the
    // clipboard and saves it with the application's name, under the privacy rules. False,
    // with nothing done, when that application published no text of its own; true when the
    // copy was made or refused (the outcome reported either way).
    bool copyHighlighted(const RunningApplication& front);
    // copySelection once the shortcut's keys are released (or the deadline, on the uptime
    // clock, has passed), so the application in front has the keyboard again.
    void copySelectionWhenReleased(double deadline);
    // The paste into the remembered field once its window is in front again (or the deadline,
    // on the uptime clock, has passed); fallback when it cannot be delivered.
    // The paste goes into `element`, or, when there is none, is made with `keys`.
    void pasteWhenInFront(const RunningApplication& app,
                          const std::shared_ptr<AccessibleElement>& element,
                          std::optional<Keystroke> keys, qint64 change, double deadline,
                          const std::function<void()>& fallback);

    // --- Text recognition (src/ocr) ---
    // Stores a run's words (nullopt: the run failed) for picture `id` and goes on to the next.
    void finishReading(qint64 id, const std::optional<QString>& text);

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

    // --- Accessibility answers the menu and the browser watch need (src/selection) ---
    bool accessibilityTrusted();  // this process may use accessibility
    bool passwordFieldFocused();  // a password field has the focus in the application in front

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
    Viewer viewer;
    QList<ItemRow> imageRows;
    bool reloading = false;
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
    bool listener = false;                     // the shared Ctrl+C observer runs
    std::unique_ptr<MessagePort> shotPort;     // the screenshot port; null while closed
    QList<QPair<QString, qint64>> savedShots;  // the latest hand-overs saved: pasteboard, change
    BrowserWatch chrome;
    QPointer<QPushButton> permissionButton;
    TimerId unload = 0;
    TimerId resignCheck = 0;  // pending confirmation that the panel lost the focus
    TimerId reset = 0;
    TimerId flash = 0;
    TimerId maintenance = 0;
    std::optional<RunningApplication> target;
    std::shared_ptr<AccessibleElement> focus;
    // Where no field of the target can be seen (an application that builds its accessibility
    // tree only for a screen reader, a terminal), Return pastes with these keys; unset when a
    // password field was seen there, or `focus` is set.
    std::optional<Keystroke> pasteKeys;
    QString statusToolTip;  // the tray tooltip `configure` set, restored after a flash
    // Each tray symbol is drawn once: a new picture on every flash would leave one more scaled
    // copy of it in Qt's pixmap cache each time.
    QHash<QString, QIcon> statusSymbols;
    TimerId ageTimer = 0;                    // repaints the rows when an age text changes
    std::unique_ptr<ReopenPort> reopenPort;  // a second launch asks this copy to reopen
    // Why a second launch could not reach the running copy; empty when it did, or when this
    // copy runs.
    QString reopenFailure;
    bool hotShow = false;
    bool hotSave = false;
    bool hotSelection = false;
    HotKeyRef showRef = 0;
    HotKeyRef saveRef = 0;
    HotKeyRef selectionRef = 0;
    PendingCopy pendingCopy;
    CopyPermission permission;
    // Ctrl+C keystrokes this process sent and the key observer has not reported yet.
    int ownCopyKeys = 0;
    double ownCopyKeysUntil = 0;
    // The clipboard's change count at the last key-down seen, and when: the application in
    // front may already have copied by the time its Ctrl+C reaches us.
    qint64 changeAtLastKey = 0;
    double lastKeyTime = -1;
    OcrIndexing indexing;  // the pictures' recognition runs

  private:
    PlatformServices sys;
};
