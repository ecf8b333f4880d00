#pragma once

#include "ui/Form.h"

#include <memory>

/// Creates a dialog in its global for as long as it is shown, and frees it on every path.
template<typename Dialogo>
struct DialogoGlobal
{
    DialogoGlobal(QObject *dono, Dialogo *&global)
        : dialogo(erp::ui::create<Dialogo>(dono))
        , global(global)
    {
        global = dialogo.get();
    }
    ~DialogoGlobal() { global = nullptr; }
    DialogoGlobal(const DialogoGlobal &) = delete;
    DialogoGlobal &operator=(const DialogoGlobal &) = delete;

    std::unique_ptr<Dialogo> dialogo;
    Dialogo *&global;
};
