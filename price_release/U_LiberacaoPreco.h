#pragma once

#include "price_release/C_LiberacaoPreco.h"
#include "price_release/LiberacaoPrecoCalculo.h"

#include "core/Value.h"
#include "ui/Dialogs.h"

#include <vector>

class QObject;

namespace erp::ui {
class GridColumn;
} // namespace erp::ui

/// "Liberação de Preço": the price releases of one company. Its `MainTable` holds the rows the
/// detail window edits, its before-post handler is the saving check, and its update statements
/// write the releases. The order window drives it without showing it.
class TF_LiberacaoPreco : public TCF_LiberacaoPreco
{
    Q_OBJECT
public:
    explicit TF_LiberacaoPreco(QObject *owner = nullptr);
    ~TF_LiberacaoPreco() override;

    erp::db::Query *Q_Empresa;          // owned (child)
    erp::db::Query *Q_Parametros;       // owned (child)
    erp::db::Query *Q_PermissaoUsuario; // owned (child)

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void B_LocalizaClick();
    void DBLookupComboBox1CloseUp();
    /// New (B_Novo), change (B_Altera or the grid) or delete (B_Exclui, only while enabled).
    void B_NovoClick(QObject *Sender);
    void MainTableAfterInsert();
    void MainTableAfterOpen();
    /// The saving check of a release.
    void MainTableBeforePost();
    void SpeedButton1Click();
    void B_PrintClick();
    void DBGrid1TitleClick(erp::ui::GridColumn *Column);

    /// Sets the company combo's key; false (nothing moved) when the company is not one of the
    /// user's. The parameters follow the company.
    bool SelecionaEmpresa(const erp::Value &Empresa);
    /// The company of `Q_Empresa`'s current row (the combo's).
    erp::Value EmpresaSelecionada() const;
    /// The company's `tabela_preco_descentralizada` is 1.
    bool TabelaPrecoDescentralizada() const;
    /// Loads only the release `Id` (none when null) on the next find; `Alarga` loads the company.
    void Estreita(const erp::Value &Id);
    void Alarga();

    /// The session user's approval bands, by their minimum.
    std::vector<liberacao_preco::Faixa> FaixasUsuario() const;
    /// The user's right to release outside the bands, read afresh.
    bool PermiteForaFaixa();

private:
    void abreParametros();
    void recusa(const QString &Texto, erp::ui::Icon Icone, QWidget *Foco = nullptr);
    bool m_estreita = false;
    bool m_textoEstreito = false;
    erp::Value m_idEstreito;
};

extern TF_LiberacaoPreco *F_LiberacaoPreco;
