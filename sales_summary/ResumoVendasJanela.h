#pragma once

#include "ui/Form.h"

#include <QObject>
#include <QString>

#include <initializer_list>
#include <span>

class QFrame;
class QGridLayout;
class QLabel;

namespace erp::ui {
class Grid;
} // namespace erp::ui

/// Creates a window of the summary's drill-down with `dono` as owner into its global, shows it
/// modally and frees it afterwards, also when it fails; the global is nullptr again on return.
template<class T>
void MostraModal(T *&global, QObject *dono)
{
    struct Libera
    {
        T *&janela;
        ~Libera()
        {
            delete janela;
            janela = nullptr;
        }
    };
    global = erp::ui::create<T>(dono);
    Libera libera{global};
    global->showModal();
}

/// The header of a drill-down window: pairs of a bold caption and the label that shows one
/// filter of the summary, two pairs a row.
class PainelFiltros
{
public:
    /// Lays the pairs out in `painel` (which must not have a layout yet).
    explicit PainelFiltros(QFrame *painel);

    /// Adds a pair; returns the label, named `nome`.
    QLabel *Filtro(const QString &titulo, const QString &nome);
    /// Adds a widget of its own on the next free place.
    void Adiciona(const QString &titulo, QWidget *widget);

private:
    QFrame *m_painel;     // not owned
    QGridLayout *m_grade; // owned by the panel
    int m_quantos = 0;
};

/// One column of a summary grid: the field, its caption and its width in pixels.
struct ColunaResumo
{
    const char *campo;
    const char *titulo;
    int largura;
};

/// The read-only banded grid of the summary and of its product level, added to `painel`'s layout:
/// the columns in order with centred headers, the `azuis` columns light blue, the average price
/// and term pale yellow, and footer sums of quantity, weight and both values. Column names are
/// `nome` + "DBBandedTableView1" + the field.
erp::ui::Grid *CriaGradeResumo(QWidget *painel,
                               const QString &nome,
                               std::span<const ColunaResumo> colunas,
                               std::initializer_list<const char *> azuis);
