// SPDX-License-Identifier: GPL-3.0-or-later
#include "imagewin/Icons.h"

#include <QFile>

#include <array>
#include <cstring>

namespace {

struct TToolIcon {
    const char* Name;
    const char* ThemeName; // freedesktop icon naming; null when no theme icon fits
};

// Theme names only where the meaning is the same; commands peculiar to the
// program keep its own drawings.
constexpr TToolIcon Icons[] = {
    {"tbOpen", "document-open"},
    {"tbSaveAs", "document-save-as"},
    {"tbPrint", "document-print"},
    {"tbPrintAll", nullptr},
    {"tbZoomIn", "zoom-in"},
    {"tbZoom1to1", "zoom-original"},
    {"tbZoomOut", "zoom-out"},
    {"tbEyedropper", nullptr},
    {"tbAdjustWindowSize", nullptr},
    {"tbCutFragment", nullptr},
    {"tbInternalArea", nullptr},
    {"tbExternalArea", nullptr},
    {"tbDeleteAreas", nullptr},
    {"tbStart", nullptr},
    {"tbNextWindow", nullptr},
    {"tbCloseAll", nullptr},
    {"tbInformation", "document-properties"},
    {"tbTile", nullptr},
    {"tbRepeat", nullptr},
    {"tbZoomToFitWindow", "zoom-fit-best"},
    {"tbUndo", "edit-undo"},
    {"tbRedo", "edit-redo"},
    {"tbBefore", nullptr},
    {"tbLayerPreview", nullptr},
    {"btWhite", nullptr},
    {"btBlack", nullptr},
    {"btGray", nullptr},
    {"btSelectRegions", nullptr},
    {"btFromImage", nullptr},
    {"btParameters", nullptr},
    {"btHand", nullptr},
    {"btHandPoint", nullptr},
    {"btFrameAll", nullptr},
};

constexpr auto MakeNames() {
    std::array<const char*, std::size(Icons)> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = Icons[i].Name;
    return names;
}
constexpr auto Names = MakeNames();

const TToolIcon* Find(const char* name) {
    if (name == nullptr)
        return nullptr;
    for (const TToolIcon& icon : Icons)
        if (std::strcmp(icon.Name, name) == 0)
            return &icon;
    return nullptr;
}

} // namespace

// The drawings live in a static library, whose resource registration the
// linker would drop unless something refers to it; this does, once.
static void RegisterIconResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
}

std::span<const char* const> ToolIconNames() {
    return Names;
}

const char* ToolIconThemeName(const char* name) {
    const TToolIcon* icon = Find(name);
    return icon != nullptr ? icon->ThemeName : nullptr;
}

QString ToolIconFile(const char* name) {
    RegisterIconResources();
    const TToolIcon* icon = Find(name);
    return icon != nullptr ? QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon->Name)) : QString();
}

QIcon ToolIcon(const char* name) {
    RegisterIconResources();
    const TToolIcon* icon = Find(name);
    if (icon == nullptr)
        return QIcon();
    const QIcon own(ToolIconFile(name));
    return icon->ThemeName != nullptr ? QIcon::fromTheme(QLatin1String(icon->ThemeName), own) : own;
}
