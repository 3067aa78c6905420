// The headless host's window: presents logged with a hash, frames kept whole, PNG screenshots,
// title and full screen recorded, boxes drawn over the picture, the in-process instance lock.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "platform/host/BoxView.h"
#include "platform/host/TextCodec.h"
#include "platform/host/VirtualKeys.h"
#include "platform/host/headless/HeadlessHost.h"

namespace kestu {

namespace {

constexpr size_t kScreenPixels = static_cast<size_t>(Host::kScreenWidth) * Host::kScreenHeight;
// How long a box turn waits for input when none is scheduled yet, as the desktop box does.
constexpr int kBoxTurnWaitMs = 100;

std::set<std::string>& HeldLocks() {
    // A function-local static is one set for the whole process, so several hosts in one test
    // process see each other's locks.
    static std::set<std::string> held;
    return held;
}

}  // namespace

// There is nothing to open, so this cannot fail; the title is traced as part of it.
bool HeadlessHost::OpenWindow(std::string_view title) {
    windowOpen_ = true;
    SetWindowTitle(title);
    return true;
}

void HeadlessHost::SetWindowTitle(std::string_view title) {
    // The stored title is UTF-8 and may have lost characters, while the trace line below is built
    // from the original bytes.
    title_ = Cp932ToUtf8Lossy(title);
    std::string line = "title ";
    AppendQuotedCp932(line, title);
    Trace(line);
}

// 64-bit FNV-1a over exactly kScreenPixels pixels. Shifts take the bytes lowest first, so the
// value does not depend on the machine's byte order. The top byte is masked but still fed in as
// zero: 0xFF102030 goes in as 30, 20, 10, 00.
uint64_t HeadlessHost::HashPixels(const uint32_t* pixels) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < kScreenPixels; ++i) {
        uint32_t pixel = pixels[i] & 0xFFFFFF;
        for (int b = 0; b < 4; ++b) {
            hash ^= (pixel >> (8 * b)) & 0xFF;
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

std::string HeadlessHost::HashText(uint64_t hash) {
    // Sixteen digits and the closing zero; leading zeros are kept, so all hashes have the same
    // length in the trace.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

void HeadlessHost::PresentFrame(const uint32_t* pixels) {
    // The box loop passes lastFrame_'s own data to show the picture again, and a vector must not
    // be assigned from its own range.
    if (pixels != lastFrame_.data()) lastFrame_.assign(pixels, pixels + kScreenPixels);
    const uint32_t* shown = lastFrame_.data();
    if (HasOverlay()) {
        composed_.resize(kScreenPixels);
        // Composed into a separate buffer, so lastFrame_ stays free of the box and can be shown as
        // it was once the box is gone.
        ComposeFrame(lastFrame_.data(), composed_.data());
        shown = composed_.data();
    }
    Frame frame;
    frame.index = PresentCount() + 1;
    frame.ms = nowMs_ - kStartMs;
    // Loops often show the same picture again: comparing is far cheaper than hashing.
    if (!Frames().empty() && lastShown_.size() == kScreenPixels &&
        std::memcmp(lastShown_.data(), shown, kScreenPixels * 4) == 0) {
        // lastShown_ holds the picture of the newest record, so its hash can be taken over when
        // the pixels are equal.
        frame.hash = Frames().back().hash;
    } else {
        frame.hash = HashPixels(shown);
        lastShown_.assign(shown, shown + kScreenPixels);
    }
    frames_.Add(frame);
    if (keptFrameCount_ > 0) {
        std::vector<uint32_t> kept;
        // At the limit the oldest frame's buffer is moved out and filled again, which spares an
        // allocation of a whole picture for each present.
        if (static_cast<int>(keptFrames_.size()) >= keptFrameCount_) {
            kept = std::move(keptFrames_.front().second);  // reuse the oldest buffer
            keptFrames_.pop_front();
        }
        kept.assign(shown, shown + kScreenPixels);
        keptFrames_.emplace_back(frame.index, std::move(kept));
    }
    char line[96];
    std::snprintf(line, sizeof line, "present %d %.3f %s", frame.index, frame.ms,
                  HashText(frame.hash).c_str());
    Trace(line);
    // The limit itself is still allowed: with 10, present 10 passes and present 11 reaches the
    // limit.
    if (frame.index > presentLimit_) LimitReached("presents");
    // Must come after the frame is recorded and kept, because a shot due at this present looks it
    // up by its number.
    RunDue(atPresent_, frame.index);
}

// Turns a present number into a place in the kept records. With 5000 presents and 3000 kept, first
// is 2001, and index 2001 is kept[0]. The pointer leads into the record, so do not hold it across
// another present.
const HeadlessHost::Frame* HeadlessHost::FrameAt(int index) const {
    const std::vector<Frame>& kept = Frames();
    // Kept frames are consecutive, the last one numbered PresentCount().
    const int64_t first = int64_t(PresentCount()) - int64_t(kept.size()) + 1;
    if (index < first || index > PresentCount()) return nullptr;
    return &kept[size_t(index - first)];
}

// A negative count is taken as 0, which turns keeping off; shrinking drops the oldest frames
// first.
void HeadlessHost::SetKeptFrames(int count) {
    keptFrameCount_ = count < 0 ? 0 : count;
    while (static_cast<int>(keptFrames_.size()) > keptFrameCount_) keptFrames_.pop_front();
}

// Gives null for a frame that was dropped or not kept. PresentFrame reuses the oldest buffer, so
// the pointer holds good only while that frame is kept.
const std::vector<uint32_t>* HeadlessHost::KeptFrame(int index) const {
    for (const auto& kept : keptFrames_) {
        if (kept.first == index) return &kept.second;
    }
    return nullptr;
}

void HeadlessHost::ShotAtNextPresent(const std::string& name) {
    // Without a folder the request is dropped, and shotSink_ is not told.
    if (shotFolder_.empty()) return;
    std::string path = shotFolder_;
    if (path.back() != '/') path += '/';
    path += name;
    // The action runs from within PresentFrame, after its frame was recorded, so PresentCount() is
    // then the number of the frame just shown. SavePng still needs that frame to be kept and gives
    // false if keeping is off.
    AtPresent(PresentCount() + 1, [path](HeadlessHost& h) {
        const bool saved = h.SavePng(h.PresentCount(), path);
        if (h.shotSink_) h.shotSink_(path, saved);
    });
}

bool HeadlessHost::SavePng(int index, const std::string& path) const {
    const std::vector<uint32_t>* frame = KeptFrame(index);
    if (frame == nullptr) return false;
    // The deleter closes the file on each way out, including the libpng error path.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> row(static_cast<size_t>(kScreenWidth) * 3);
    // libpng reports errors by jumping back to this setjmp. The file and the row buffer are
    // created before it, so the jump skips no destructor and the return frees both.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint32_t* src = frame->data() + static_cast<size_t>(y) * kScreenWidth;
        for (int x = 0; x < kScreenWidth; ++x) {
            // A pixel is 0xRRGGBB in an integer, so 0x102030 is written as the bytes 10, 20, 30.
            row[x * 3] = static_cast<uint8_t>(src[x] >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Flushed here so that a write error still sitting in the buffer, such as a full disk, makes
    // the result false; the deleter's fclose result is not looked at.
    return std::fflush(file.get()) == 0;
}

bool HeadlessHost::SetFullscreen(bool on) {
    // Asking for the current state succeeds without a trace line, and this comes before the
    // refusal, which concerns switching on alone.
    if (on == fullscreen_) return true;
    if (on && refuseFullscreen_) {
        Trace("fullscreen refused");
        return false;
    }
    fullscreen_ = on;
    Trace(on ? "fullscreen on" : "fullscreen off");
    return true;
}

// The box over the last picture, one pump and one present per turn, until a key or click
// answers it. A close request waits until the box has closed.
BoxAnswer HeadlessHost::RunBoxWidgets(std::string_view caption, std::string_view text,
                                      BoxButtons buttons) {
    BoxView view(caption, text, buttons, CreateFont(UiFontRequest()));
    std::vector<uint32_t> pixels(static_cast<size_t>(view.Width()) * view.Height());
    int left = (kScreenWidth - view.Width()) / 2;
    int top = (kScreenHeight - view.Height()) / 2;
    // A box may come before the first present; it is then drawn over black.
    if (lastFrame_.empty()) lastFrame_.assign(kScreenPixels, 0);
    std::deque<Event> later;
    std::optional<BoxAnswer> answer;
    while (!answer) {
        view.Paint(pixels.data(), view.Width());
        SetOverlay(pixels.data(), view.Width(), view.Height(), left, top);
        PresentFrame(lastFrame_.data());
        BeginPump();
        // Waits only if the pump brought nothing, so input already queued is handled without
        // delay.
        if (events_.empty()) WaitForEvent(kBoxTurnWaitMs);
        Event event;
        // Stops at the answer, so events behind it stay queued for the code that runs after the
        // box.
        while (!answer && PollEvent(event)) {
            if (event.kind == Event::Kind::Close) {
                later.push_back(event);
            } else if (event.kind == Event::Kind::KeyDown) {
                static constexpr std::pair<int, BoxKey> kKeys[] = {{vk::kReturn, BoxKey::Enter},
                                                                   {vk::kSpace, BoxKey::Space},
                                                                   {vk::kEscape, BoxKey::Escape},
                                                                   {vk::kLeft, BoxKey::Left},
                                                                   {vk::kRight, BoxKey::Right},
                                                                   {vk::kUp, BoxKey::Up},
                                                                   {vk::kDown, BoxKey::Down},
                                                                   {'Y', BoxKey::Y},
                                                                   {'N', BoxKey::N}};
                if (event.key == vk::kTab) {
                    answer = view.HandleKey(event.shift ? BoxKey::BackTab : BoxKey::Tab);
                }
                for (const auto& [code, key] : kKeys) {
                    if (event.key == code) answer = view.HandleKey(key);
                }
            } else if (event.kind == Event::Kind::MouseUp && event.key == vk::kLeftButton) {
                // Moves the click from screen to box coordinates: with left at 200, a click at x
                // 250 is at 50 in the box.
                answer = view.HandleClick(event.x - left, event.y - top);
            }
        }
    }
    // The overlay is removed before pixels goes out of scope, and one more present records the
    // picture without the box.
    SetOverlay(nullptr, 0, 0, 0, 0);
    PresentFrame(lastFrame_.data());
    // Put back at the front, because these requests arrived before whatever is still queued.
    events_.insert(events_.begin(), later.begin(), later.end());
    return *answer;
}

bool HeadlessHost::AcquireInstanceLock(std::string_view name) {
    // A host holds one name at a time: asking for the same one again succeeds, and asking for
    // another fails until the first is released.
    if (!lockName_.empty()) return lockName_ == name;
    // insert reports false when the name is already in the set, which here means that another host
    // in this process holds it.
    if (!HeldLocks().insert(std::string(name)).second) return false;
    lockName_ = name;
    return true;
}

void HeadlessHost::ReleaseInstanceLock() {
    // Releasing without a lock does nothing, so a name held by another host stays in the set.
    if (lockName_.empty()) return;
    HeldLocks().erase(lockName_);
    lockName_.clear();
}

}  // namespace kestu
