#pragma once

#include "ui/Dialogs.h"

#include <QString>

#include <initializer_list>

class QWidget;

/// Refuses the save of an order header: shows the one message, gives the focus to the first of
/// the order window's controls that can take it (none when the window is not open) and ends the
/// post with the silent abort, leaving the row in edit.
[[noreturn]] void RecusaGravacaoPedido(const QString &mensagem,
                                       erp::ui::Icon icone,
                                       std::initializer_list<QWidget *> foco = {});

/// The same refusal told in a message box with a caption of its own.
[[noreturn]] void RecusaGravacaoPedido(const QString &mensagem,
                                       const QString &legenda,
                                       unsigned flags);
