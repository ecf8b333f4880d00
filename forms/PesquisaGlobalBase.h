#pragma once

#include "forms/PesquisaSql.h"
#include "ui/Form.h"
#include "ui/Grid.h"

#include <QStringList>

#include <functional>
#include <map>

class QAction;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

/// A child control of the lookup dialogs: `nome` is its component name.
template<typename T>
T *Componente(QWidget *pai, const QString &nome)
{
    auto *controle = new T(pai);
    controle->setObjectName(nome);
    return controle;
}

/// A child control with a caption.
template<typename T>
T *Componente(QWidget *pai, const QString &nome, const QString &legenda)
{
    T *controle = Componente<T>(pai, nome);
    controle->setText(legenda);
    return controle;
}

/// How a lookup dialog opens: the grid alone, or the grid under the search panel.
enum pgStyle { pgSingle, pgWordSearch };

/// The frame every lookup dialog shares: caption "Pesquisa ", the toolbar buttons "&OK" and
/// "&Cancela", the grid over `Query`, and the popup menu of the form and the grid with its keys
/// (search on F3, "OK" on Enter, "Cancela" on Esc). Enter in the dialog's search edit searches
/// instead and then moves the focus to the grid.
class TPesquisaGlobalBase : public erp::ui::Form
{
    Q_OBJECT
public:
    explicit TPesquisaGlobalBase(QObject *owner = nullptr,
                                 erp::ui::Grid::Kind kind = erp::ui::Grid::Kind::DbGrid);

    /// The dataset shown; its database is "Data_Base" unless one was set on it.
    erp::db::Query *Query;  // owned (child)
    erp::ui::Grid *DBGrid1; // owned (child)
    QFrame *ToolBar1;       // owned (child)
    QToolButton *B_OK;      // owned (child)
    QToolButton *B_Cancela; // owned (child)
    QMenu *PopupMenu1;      // owned (child)
    QAction *Localizar1;    // owned by PopupMenu1
    QAction *OK1;           // owned by PopupMenu1
    QAction *Cancela1;      // owned by PopupMenu1

    /// Closes with OK.
    void B_OKClick();
    /// Closes without OK.
    void B_CancelaClick();
    /// A double-click on the grid chooses its row.
    void DBGrid1DblClick();
    /// The keys of the popup menus: F3, Enter and Esc.
    void FormKeyDown(int &key, Qt::KeyboardModifiers modifiers);

protected:
    /// Sets the hourglass cursor for its lifetime, so it is restored also on failure.
    class TCursorEspera
    {
    public:
        TCursorEspera();
        ~TCursorEspera();
        TCursorEspera(const TCursorEspera &) = delete;
        TCursorEspera &operator=(const TCursorEspera &) = delete;
    };

    /// Makes sure `Query` has a database: the module's "Data_Base" when none was set.
    void GaranteDatabase();

    /// The search run by F3, its menu item and Enter in the search edit.
    std::function<void()> m_localizar;
    /// The edit in which Enter searches instead of choosing.
    QLineEdit *m_edicaoPesquisa = nullptr; // not owned
    QVBoxLayout *m_layout;                 // owned by this window
    QHBoxLayout *m_layoutBarra;            // owned by ToolBar1
};

/// The search-panel dialogs (`TF_PesquisaGlobal5`, `TF_PesquisaGlobal2`,
/// `TF_PesquisaGlobal5Report`): the caller's statement wrapped between markers, one field, one
/// operator, a case mode and a value; a search rewrites the WHERE line and a title click the
/// ordering. What the three do differently is set by their constructors.
class TPesquisaGlobalBusca : public TPesquisaGlobalBase
{
    Q_OBJECT
public:
    /// `operadores`: the captions of the operator list in the dialog's order.
    TPesquisaGlobalBusca(QObject *owner,
                         const QStringList &operadores,
                         const QString &legendaBusca,
                         erp::ui::Grid::Kind kind = erp::ui::Grid::Kind::DbGrid);

    QFrame *Panel1;               // owned (child)
    QComboBox *ComboBox1;         // owned (child)
    QComboBox *ComboBox2;         // owned (child)
    QLineEdit *Word_Search;       // owned (child)
    QRadioButton *RadioMaiuscula; // owned (child)
    QRadioButton *RadioMinuscula; // owned (child)
    QRadioButton *RadioIdentico;  // owned (child)
    QToolButton *B_Localiza;      // owned (child)
    QMenu *PopupMenu2;            // owned (child)
    QAction *Localizar2;          // owned by PopupMenu2

    /// The predicate for an operator caption and a value (see PesquisaSql::Predicado).
    PesquisaSql::TPredicado Predicado(const QString &operador, const QString &valor) const;

    /// Runs the search on the chosen field, operator, case mode and value.
    void B_LocalizaClick();
    /// Keeps the search button enabled only while there is text to search, where it does so.
    void Word_SearchChange();
    /// Orders by the clicked column, replacing any earlier ordering and keeping the search.
    void DBGrid1TitleClick(erp::ui::GridColumn *column);
    /// Focus: the search edit with its text selected (a search dialog), else the grid.
    void FormShow();

    /// True while the dialog offers the search (style pgWordSearch).
    bool DialogoPesquisa() const { return m_dialogoPesquisa; }

protected:
    /// The case mode chosen.
    PesquisaSql::TCaixa Caixa() const;
    /// The WHERE line for the current choice; the value to bind goes into `valor`.
    QString CondicaoAtual(erp::Value &valor) const;
    /// Opens `Query`, hides its ROWID columns where the dialog does and remembers the fields.
    void AbreQuery();
    /// Opens `linhas` with `valor` bound, under the hourglass. Two or more rows go back to the
    /// first; exactly one closes the dialog with OK where the dialog does so.
    void AbrePesquisa(const QStringList &linhas, const erp::Value &valor);
    /// Shows or hides the search panel and its button and menu item.
    void AplicaEstilo(pgStyle style);
    /// Fills the field list and preselects the field and the operator (both 1-based). `remover`
    /// names entries taken out (the last of each name); with `escolheAntes` the field is chosen
    /// among all the fields and the choice is kept by name, else among those left.
    void PreencheCampos(int defaultField,
                        int defaultOperator,
                        const QStringList &remover,
                        bool escolheAntes);
    /// The shared body of Open: wraps and opens `sql` (ordered by `orderField` when given), sets
    /// the style, runs the dialog and returns field `resultField` of the chosen row or Null.
    /// `parametros` are bound by name before the first opening.
    erp::Value AbreSelecao(const QString &sql,
                           int resultField,
                           int defaultField,
                           int defaultOperator,
                           pgStyle style,
                           const QString &orderField,
                           const QList<QPair<QString, erp::Value>> &parametros = {});

    bool m_ocultaRowid = true;      // ROWID columns hidden and left out of the field list
    bool m_botaoSegueTexto = true;  // the search button needs text
    bool m_fechaComUmaLinha = true; // a search that finds one row closes with OK
    bool m_dialogoPesquisa = false;

    /// A field of the statement: its type and the server's name of its column.
    struct TCampo
    {
        erp::db::FieldType tipo = erp::db::FieldType::Unknown;
        QString coluna;
    };
    /// The fields of the last opening, by name as the dataset reports it.
    std::map<QString, TCampo> m_campos;
    /// The server's name of a field's column (the field's name when it is not known).
    QString Coluna(const QString &campo) const;
};
