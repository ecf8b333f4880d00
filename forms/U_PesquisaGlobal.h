#pragma once

#include "forms/PesquisaGlobalBase.h"

#include <QList>

class QGroupBox;

/// The older single-pick lookup dialog, driven by a query the caller prepares: its text uses the
/// parameter `WordSearch` where searching applies, which the dialog binds to the typed text
/// wrapped by the search mode.
class TF_PesquisaGlobal : public TPesquisaGlobalBase
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QObject *owner = nullptr);

    QFrame *Panel1;                   // owned (child)
    QLineEdit *Word_Search;           // owned (child)
    QGroupBox *RadioGroup1;           // owned (child): "Modo de Pesquisa:"
    QRadioButton *RadioConteudo;      // owned (child)
    QRadioButton *RadioIniciadoPor;   // owned (child)
    QRadioButton *RadioFinalizadoPor; // owned (child)
    QToolButton *B_Pesquisar;         // owned (child)

    /// 1-based column returned by Open.
    int ResultField = 1;
    /// Searching offered: the search panel shows and F3 searches.
    bool WordSearch = false;
    /// Every column of the row last chosen with OK.
    QList<erp::Value> Results;

    /// Runs the dialog over the caller's `Query`; returns column `ResultField` of the row chosen
    /// with OK (all its columns go to `Results`), or Null.
    erp::Value Open();
    /// Column `index` (1-based) of the row last chosen; Null when there is no such column.
    erp::Value GetResults(int index) const;

    /// Empties the search text, shows or hides the search panel and reopens the query.
    void FormShow();
    /// Binds `WordSearch` to the trimmed, upper-cased text wrapped by the mode and reopens.
    void B_PesquisarClick();
    /// Orders by the clicked column (ascending, then descending); a failing statement puts the
    /// previous one back with the message "Erro no filtro!".
    void DBGrid1TitleClick(erp::ui::GridColumn *column);

private:
    void VinculaPesquisa();
};

/// Created at load, freed by LibExit.
extern TF_PesquisaGlobal *F_PesquisaGlobal;
