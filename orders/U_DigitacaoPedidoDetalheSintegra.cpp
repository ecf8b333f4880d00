// The order window's release of an order whose customer the taxpayer registry could not tell:
// the user confirms with his password and gives the reason, which is kept as a customer
// occurrence.

#include "orders/U_DigitacaoPedidoDetalhe.h"

#include "Rotinas.h"
#include "U_Datamodule_Library.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "integrations/U_ExpedicaoLogin.h"
#include "orders/DialogoGlobal.h"
#include "orders/U_Login_Confirmacao.h"
#include "orders/U_MotivoSintegra.h"
#include "ui/Dialogs.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

using erp::Value;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

namespace {

const QString SemPermissao = QStringLiteral("Usuário sem permissão para Habilitar o Pedido");

} // namespace

void TF_DigitacaoPedidoDetalhe::RegistraOcorrenciaCliente(const QString &Historico, double Cliente)
{
    DataBase()
        .exec(QStringLiteral(
                  "INSERT INTO NUVRA_FIN.OCORRENCIA_CLIENTE (SEQUENCIAL_OCORRENCIA_CLIENTE, "
                  "CODIGO_CLIENTE, DATA, TIPO_CONSULTA, TIPO_OCORRENCIA, HISTORICO, "
                  "DATA_CRIACAO, USUARIO) VALUES (nextval('nuvra_fin.sq_ocorrencia_cliente'), "
                  "$1, localtimestamp(0), 'O', 0, $2, localtimestamp(0), "
                  "CAST(session_user AS varchar))"),
              {Value(Cliente), Value(Historico)});
}

void TF_DigitacaoPedidoDetalhe::btnHabilitaPedidoClick()
{
    Query &c = Cabecalho();
    const QString situacao = c.fieldByName(QStringLiteral("SITUACAO_SINTEGRA")).asString();
    if (situacao == QStringLiteral("B") || situacao == QStringLiteral("H")
        || situacao == QStringLiteral("F")) {
        erp::ui::messageDlg(QStringLiteral("Não é possivel Habilitar o pedido por que o pedido "
                                           "esta com a situação: ")
                                + txtSituacaoConsultaSefaz->text(),
                            Icon::Warning,
                            {Result::Ok});
        return;
    }
    if (!LiberaPedidoSemSintegra(UsuarioBanco().trimmed())) {
        erp::ui::messageDlg(SemPermissao, Icon::Warning, {Result::Ok});
        erp::abort();
    }

    try {
        bool conectou = false;
        QString confirmado;
        {
            DialogoGlobal<TF_Login_Confirmacao> login(this, F_Login_Confirmacao);
            login.dialogo->showModal();
            conectou = login.dialogo->conectou;
            confirmado = login.dialogo->current_user;
        }
        if (!conectou)
            return;
        // The release is the confirming user's as well: a password of an account without the
        // right does not release.
        if (!LiberaPedidoSemSintegra(confirmado)) {
            erp::ui::messageDlg(SemPermissao, Icon::Warning, {Result::Ok});
            return;
        }

        DialogoGlobal<TF_MotivoSintegra> motivo(this, F_MotivoSintegra);
        motivo.dialogo->showModal();
        if (!motivo.dialogo->ok) {
            // The header is saved and back in edit also when no reason was given.
            Grava();
            c.edit();
            return;
        }
        // The status, the customer's occurrence and the header's save go together: a refused
        // save leaves no occurrence and the status as it was read.
        const Value antes = c.fieldByName(QStringLiteral("SITUACAO_SINTEGRA")).value();
        try {
            DataBase().transact([&] {
                if (c.state() != erp::db::DataSetState::Edit
                    && c.state() != erp::db::DataSetState::Insert)
                    c.edit();
                c.fieldByName(QStringLiteral("SITUACAO_SINTEGRA"))
                    .setValue(Value(QStringLiteral("F")));
                RegistraOcorrenciaCliente(motivo.dialogo->Memo1->toPlainText(),
                                          c.fieldByName(QStringLiteral("CODIGO_CLIENTE")).asFloat());
                Grava();
            });
        } catch (...) {
            if (c.state() != erp::db::DataSetState::Edit
                && c.state() != erp::db::DataSetState::Insert)
                c.edit();
            c.fieldByName(QStringLiteral("SITUACAO_SINTEGRA")).setValue(antes);
            throw;
        }
        c.edit();
        txtSituacaoConsultaSefaz->setText(QStringLiteral("HABILITADO PELO USUÁRIO"));
        btnHabilitaPedido->setEnabled(false);
    } catch (const erp::Abort &) {
        throw;
    } catch (const std::exception &e) {
        erp::ui::messageDlg(QString::fromUtf8(e.what()), Icon::Error, {Result::Ok});
        erp::abort();
    }
}
