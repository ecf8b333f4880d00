#pragma once

#include "FakeManager.h"

#include "frame/FrameTest.h"
#include "support/PlainPeerSettings.h"

namespace erp::test {

/// A company of the test's own, made the session's company, whose e-document manager is a fake on
/// 127.0.0.1; a CNPJ no other test looks up.
class IntegracoesTest : public FrameDbTest
{
protected:
    IntegracoesTest();
    void SetUp() override;

    /// Takes a new CNPJ for the next lookup.
    void novoCnpj();
    /// A customer of the test's own with the current CNPJ; returns its code.
    qint64 novoCliente(const QString &tipoPessoa, const QString &uf);
    /// Cached replies of the current CNPJ in SP.
    int linhasCache();

    PlainPeerSettings configuracao;
    const QString senha = QStringLiteral("s3gr&do:x");
    const QString cgcEmpresa = QStringLiteral("12.345.678/0001-90");
    const QString grupo = QStringLiteral("GRUPO 1&2 /?");
    FakeManager manager;
    qint64 empresa = 0;
    QString cnpj;
};

} // namespace erp::test
