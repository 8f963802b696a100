#pragma once
// Owning references to GObjects and other GLib-allocated things, so the gtk
// backend frees them on every path.

#include <cairo.h>
#include <glib-object.h>

#include <memory>
#include <utility>

namespace platform::gtk {

// Holds one reference. The constructor adopts the reference it is given
// (a new object or a "transfer full" result; a floating one is sunk); Share
// adds a reference of its own to an object that someone else owns.
template <typename T>
class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(T* object) : object_(object) {
        if (object_ && g_object_is_floating(object_)) g_object_ref_sink(object_);
    }
    static ObjectRef Share(T* object) {
        if (object) g_object_ref(object);
        return ObjectRef(object);
    }
    ~ObjectRef() { Reset(); }
    ObjectRef(const ObjectRef&) = delete;
    ObjectRef& operator=(const ObjectRef&) = delete;
    ObjectRef(ObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ObjectRef& operator=(ObjectRef&& other) noexcept {
        if (this != &other) {
            Reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void Reset() {
        if (object_) g_object_unref(std::exchange(object_, nullptr));
    }

private:
    T* object_ = nullptr;
};

struct GFreeDeleter {
    void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

struct RegionDeleter {
    void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};
using RegionPtr = std::unique_ptr<cairo_region_t, RegionDeleter>;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

}  // namespace platform::gtk
