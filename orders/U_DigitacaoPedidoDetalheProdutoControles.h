/*
 * Creates named widgets, places them in their parent's layout, and prepares queries on the shared
 * database. painel and grupo install a horizontal layout on what they return, so whatever filho
 * later builds on them lines up left to right. The remaining helpers warn the user or cope with
 * null input.
 */
#pragma once

// The item window's controls and small helpers, shared by the files that build its tabs.

#include "core/Value.h"
#include "db/Query.h"
#include "frame/U_Datamodule_Library.h"
#include "ui/Dialogs.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

namespace janela_item {

inline erp::db::Query *consulta(QObject *dono, const QString &nome, const QString &texto)
{
    auto *q = new erp::db::Query(&DataBase(), dono);
    q->setObjectName(nome);
    q->setSqlText(texto);
    return q;
}

template<class T>
T *filho(QWidget *pai, const QString &nome)
{
    auto *w = new T(pai);
    w->setObjectName(nome);
    // Without a layout the widget is still a child of pai, but the caller has to place it.
    if (pai->layout())
        pai->layout()->addWidget(w);
    return w;
}

inline QFrame *painel(QWidget *pai, const QString &nome)
{
    auto *p = filho<QFrame>(pai, nome);
    new QHBoxLayout(p);
    p->layout()->setContentsMargins(2, 2, 2, 2);
    return p;
}

inline QLabel *rotulo(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *l = filho<QLabel>(pai, nome);
    l->setText(texto);
    return l;
}

inline QGroupBox *grupo(QWidget *pai, const QString &nome, const QString &titulo)
{
    auto *g = filho<QGroupBox>(pai, nome);
    g->setTitle(titulo);
    new QHBoxLayout(g);
    return g;
}

// Radio buttons with the same parent exclude one another, so passing the same g makes them one
// choice.
inline QRadioButton *opcao(QGroupBox *g, const QString &nome, const QString &texto)
{
    auto *r = filho<QRadioButton>(g, nome);
    r->setText(texto);
    return r;
}

inline void aviso(const QString &texto)
{
    erp::ui::messageDlg(texto, erp::ui::Icon::Warning, {erp::ui::Result::Ok});
}

// Can be true before the window is shown, but is false for null or under a hidden parent.
inline bool podeFocar(QWidget *w)
{
    return w && w->isEnabled() && w->isVisibleTo(w->window());
}

inline double numero(const erp::Value &v)
{
    return v.isNull() ? 0 : v.toDouble();
}

} // namespace janela_item
