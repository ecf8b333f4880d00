#pragma once

#include "ui/Form.h"

#include <QVBoxLayout>

class QFrame;

/// The layout base of the module's single windows: caption "<Inserir um Título>" and the top
/// toolbar area. Controls of a derived window go into `Cliente`.
class TF_Global_Form5 : public erp::ui::Form
{
    Q_OBJECT
public:
    explicit TF_Global_Form5(QObject *owner = nullptr);

    QFrame *Panel_ToolBar;     // owned (child)
    QWidget *Panel_TopToolBar; // owned (child)
    QWidget *ToolBar1;         // owned (child)
    QFrame *Bevel_Panel;       // owned (child)
    QVBoxLayout *Cliente;      // owned (child layout)
};
