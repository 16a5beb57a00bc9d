// SPDX-FileCopyrightText: The Vantresk developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shared_memory_buffers.h"

#include <QtWaylandClient/private/qwaylandclientbufferintegration_p.h>
#include <QtWaylandClient/private/qwaylandclientbufferintegrationplugin_p.h>
#include <QtWaylandClient/private/qwaylandshmwindow_p.h>

namespace {

// Qt 5 draws its title bar only when a client buffer integration says it can, and the one it
// loads by default, wayland-egl, says so only once EGL is up (Mesa, LLVM, some 50 MB). Raster
// windows never use an integration: they are drawn in shared memory, title bar included. This
// one is valid and claims the title bar, and has no GL to give: an OpenGL context fails to be
// created, as on a system without a GL driver, and a window meant for GL (a platform theme's
// offscreen test surface) gets a shared-memory one, as it would without any integration.
class SharedMemoryBuffers final : public QtWaylandClient::QWaylandClientBufferIntegration {
public:
    void initialize(QtWaylandClient::QWaylandDisplay* display) override { display_ = display; }
    bool supportsWindowDecoration() const override { return true; }
    QtWaylandClient::QWaylandWindow* createEglWindow(QWindow* window) override {
        return new QtWaylandClient::QWaylandShmWindow(window, display_);
    }
    QPlatformOpenGLContext* createPlatformOpenGLContext(const QSurfaceFormat&,
                                                        QPlatformOpenGLContext*) const override {
        return nullptr;
    }

private:
    QtWaylandClient::QWaylandDisplay* display_ = nullptr;
};

class SharedMemoryBuffersPlugin final
    : public QtWaylandClient::QWaylandClientBufferIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QWaylandClientBufferIntegrationFactoryInterface_iid FILE
                      "shared_memory_buffers.json")
public:
    QtWaylandClient::QWaylandClientBufferIntegration* create(const QString&,
                                                             const QStringList&) override {
        return new SharedMemoryBuffers;
    }
};

}  // namespace

#include "shared_memory_buffers.moc"

void use_shared_memory_buffers() {
    static const bool registered = [] {
        qRegisterStaticPluginFunction(qt_static_plugin_SharedMemoryBuffersPlugin());
        return true;
    }();
    Q_UNUSED(registered)
    qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", kSharedMemoryBuffers);
}
