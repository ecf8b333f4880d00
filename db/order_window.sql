-- The order window: the item columns it reads and writes, the customer's credit figures (live and
-- replicated), freight modalities, discount conditions, redelivery history, commissions, chain
-- distribution and the card-payment history. Runs after order_header.sql; safe to run again.

------------------------------------------------------------------------------------------------------
-- Items and products.
------------------------------------------------------------------------------------------------------

-- ROTULO 'CANCELADO' marks an item row kept for the record that no longer counts in the order's
-- value. The average stock weight of one unit is the list's PESO_MEDIO; the window reads and
-- writes it as PESO_MEDIO_ESTOQUE.
alter table nuvra_ven.item_pedido
    add column if not exists rotulo                          varchar(30),
    add column if not exists acrescimo_financeiro            numeric(15,4),
    add column if not exists desconto                        numeric(15,4),
    add column if not exists preco_custo                     numeric(15,4),
    add column if not exists peso_minimo_expedicao           numeric(15,3),
    add column if not exists comissao                        numeric(7,4),
    add column if not exists permite_carregar_producao_dia   numeric(1) default 0,
    add column if not exists peso_bruto                      numeric(15,3),
    add column if not exists unidade_medida_faturamento      varchar(6),
    add column if not exists quantidade_faturamento          numeric(15,3),
    add column if not exists valor_unitario_faturamento      numeric(15,4),
    add column if not exists desativar_contrato              numeric(1) default 0,
    add column if not exists id_ordem_venda                  numeric,
    add column if not exists limite_credito_cliente          numeric(15,2),
    add column if not exists id_destino_abate                numeric,
    add column if not exists peso_minimo_negociado           numeric(15,3),
    add column if not exists valor_unitario_minimo           numeric(15,4),
    add column if not exists codigo_item_pedido_cliente      varchar(30),
    add column if not exists codigo_produto_cliente          varchar(30),
    add column if not exists quantidade_auxiliar             numeric(15,3),
    add column if not exists observacao                      varchar(400),
    add column if not exists numero_drawnback                varchar(30),
    add column if not exists id_campanha_fifo                numeric,
    add column if not exists sequencial_tabela_preco         numeric,
    add column if not exists data_validade                   timestamp(0),
    add column if not exists quantidade_peso_bruto           numeric(15,3),
    add column if not exists valor_unitario_us               numeric(15,4),
    add column if not exists trava_qtde_item_refaturado      numeric(1) default 0;

create sequence if not exists nuvra_ven.sq_ordem_venda start with 1000000000;
create table if not exists nuvra_ven.ordem_venda (
    id_ordem_venda  numeric primary key default nextval('nuvra_ven.sq_ordem_venda'),
    numero_ordem    varchar(30)
);

create schema if not exists nuvra_pec;
create sequence if not exists nuvra_pec.sq_destino_abate start with 1000000000;
create table if not exists nuvra_pec.destino_abate (
    id_destino_abate  numeric primary key default nextval('nuvra_pec.sq_destino_abate'),
    descricao         varchar(100)
);

-- The free-trade-zone discount per category and destination region.
create sequence if not exists nuvra_ven.sq_item_grupo_icms start with 1000000000;
create table if not exists nuvra_ven.item_grupo_icms (
    id_item_grupo_icms           numeric primary key default nextval('nuvra_ven.sq_item_grupo_icms'),
    sequencial_categoria_pedido  numeric,
    destino                      numeric,
    desconto_suframa             numeric(7,4)
);

------------------------------------------------------------------------------------------------------
-- Customer, agent, category, parameters and user settings the window reads.
------------------------------------------------------------------------------------------------------

-- BLOQUEIO_LIMITE 1: the customer's credit limit blocks sales; LIMITE_PEDIDO the most one order (or
-- one day, TIPO_LIMITE_PEDIDO 'D') may be worth, 0 none; FORMA_ANALISE_CREDITO 2: analysed by an
-- outside provider (ID_TIPO_ANALISE_CREDITO).
alter table nuvra_fin.cliente
    add column if not exists bloqueio_limite                numeric(1) default 0,
    add column if not exists limite_pedido                  numeric(15,2),
    add column if not exists limite_credito                 numeric(15,2),
    add column if not exists tipo_limite_pedido             char(1),
    add column if not exists ignorar_limite_credito_matriz  numeric(1) default 0,
    add column if not exists forma_analise_credito          numeric(1),
    add column if not exists id_tipo_analise_credito        numeric,
    add column if not exists exige_inf_pedido_compra_xml    numeric(1) default 0,
    add column if not exists codigo_modalidade_frete        numeric,
    add column if not exists cobrar_frete_venda             numeric(1) default 0,
    add column if not exists permitir_desconto_especial     numeric(1) default 0,
    add column if not exists suframa                        varchar(20),
    add column if not exists data_validade_suframa          timestamp(0);

alter table nuvra_fin.representante
    add column if not exists desconto_promocional  numeric(1) default 0,
    add column if not exists desconto_concedido    numeric(1) default 0,
    add column if not exists desconto_especial     numeric(1) default 0;

-- PADRAO 1: the customer's default species.
alter table nuvra_fin.especie_cobranca_cliente
    add column if not exists padrao numeric(1) default 0;

-- FILTRO_CATEGORIA_PEDIDO: which categories the category lookup offers (0 by agent, 1 by customer,
-- 2 and 3 by both).
alter table nuvra_ven.parametros
    add column if not exists filtro_categoria_pedido        numeric(1) default 0,
    add column if not exists ativar_controle_anali_credito  numeric(1) default 0,
    add column if not exists versao_xml_nfe                 varchar(10);

-- TIPO_DOCUMENTO 1: an output invoice (the electronic invoices of entries have others).
alter table nuvra_nfe.nota_fiscal
    add column if not exists tipo_documento numeric(1) default 1;

-- UTILIZA_NUMERACAO_NF_RESERVADA 1: the invoice number of the category's orders is reserved when
-- the order is typed.
alter table nuvra_ven.categoria_pedido
    add column if not exists utiliza_numeracao_nf_reservada numeric(1);

alter table nuvra_rh.funcionario
    add column if not exists visualiza_frete_pedido numeric(1) default 0;

alter table nuvra.config_nuvra
    add column if not exists multi_tabela_app_pedido  numeric(1) default 0,
    add column if not exists limite_itens_pedido      numeric,
    add column if not exists total_itens_nota         numeric,
    add column if not exists forma_faturamento        char(1),
    add column if not exists utiliza_tabela_preco     numeric(1);

create sequence if not exists nuvra_ven.sq_secao_comercial_cliente start with 1000000000;
create table if not exists nuvra_ven.secao_comercial_cliente (
    id_secao_comercial_cliente  numeric primary key
        default nextval('nuvra_ven.sq_secao_comercial_cliente'),
    codigo_cliente              numeric not null,
    id_secao_comercial          numeric not null,
    sequencial_tabela_preco     numeric  -- the section's price table for the customer
);

-- Who may file credit-limit requests.
create sequence if not exists nuvra_ven.sq_permissao_analise_credito start with 1000000000;
create table if not exists nuvra_ven.permissao_analise_credito (
    id_permissao_analise_credito  numeric primary key
        default nextval('nuvra_ven.sq_permissao_analise_credito'),
    username                      varchar(30) not null unique,
    solicitar_credito             numeric(1) default 0
);

-- Outside credit-analysis providers and their logos.
create sequence if not exists nuvra_fin.sq_tipo_analise_credito start with 1000000000;
create table if not exists nuvra_fin.tipo_analise_credito (
    id_tipo_analise_credito  numeric primary key default nextval('nuvra_fin.sq_tipo_analise_credito'),
    descricao                varchar(60),
    supplier_logotipo        bytea
);

-- The customer's delivery places besides its own address.
create sequence if not exists nuvra_fin.sq_local_entrega start with 1000000000;
create table if not exists nuvra_fin.local_entrega (
    sequencial_local_entrega  numeric primary key default nextval('nuvra_fin.sq_local_entrega'),
    codigo_cliente            numeric not null,
    endereco                  varchar(100),
    numero                    varchar(10),
    bairro                    varchar(60),
    cidade                    varchar(60),
    cep                       varchar(8),
    uf                        char(2),
    descricao                 varchar(100)
);
create index if not exists ix_local_entrega_cliente on nuvra_fin.local_entrega (codigo_cliente);
alter table nuvra_fin.cliente
    add column if not exists endereco  varchar(100),
    add column if not exists numero    varchar(10),
    add column if not exists bairro    varchar(60);

create schema if not exists nuvra_pcp;
-- Transfer orders between companies; an order they generate is only viewed in the order window.
create sequence if not exists nuvra_pcp.sq_ordem_transferencia start with 1000000000;
create table if not exists nuvra_pcp.ordem_transferencia (
    id_ordem_transferencia  numeric primary key default nextval('nuvra_pcp.sq_ordem_transferencia'),
    transf_sequencial_pedido  numeric
);
create index if not exists ix_ordem_transferencia_pedido
    on nuvra_pcp.ordem_transferencia (transf_sequencial_pedido);

------------------------------------------------------------------------------------------------------
-- Credit history, replicated from the financial system.
------------------------------------------------------------------------------------------------------

create sequence if not exists nuvra_ven.sq_historico_limite_credito_rpl start with 1000000000;
create table if not exists nuvra_ven.historico_limite_credito_rpl (
    id_historico_limite_credito     numeric primary key
        default nextval('nuvra_ven.sq_historico_limite_credito_rpl'),
    codigo_cliente                  numeric not null,
    data_atualizacao                timestamp(0) not null default localtimestamp(0),
    valor_credito_total             numeric(15,2),
    valor_debito_financeiro         numeric(15,2),
    valor_debito_pedidos_pendentes  numeric(15,2),
    valor_debito_total              numeric(15,2),
    valor_disponivel                numeric(15,2),
    observacao_atualizacao          varchar(400),
    situacao_atualizacao            numeric(1)
);
create index if not exists ix_historico_limite_credito_rpl_cliente
    on nuvra_ven.historico_limite_credito_rpl (codigo_cliente, data_atualizacao);

------------------------------------------------------------------------------------------------------
-- Freight, discount conditions, redelivery, commissions, chain distribution, card payments.
------------------------------------------------------------------------------------------------------

create schema if not exists nuvra_fis;
create table if not exists nuvra_fis.modalidade_frete_nfe (
    codigo_modalidade_frete  numeric primary key,
    descricao                varchar(200) not null
);

-- A discount that applies to orders matching every filled column (null: any).
create sequence if not exists nuvra_ven.sq_condicao_desconto start with 1000000000;
create table if not exists nuvra_ven.condicao_desconto (
    id_condicao_desconto           numeric primary key default nextval('nuvra_ven.sq_condicao_desconto'),
    codigo_empresa                 numeric,
    codigo_cliente                 numeric,
    codigo_representante           numeric,
    id_especie_cobranca            numeric,
    sequencial_condicao_pagamento  numeric,
    id_secao_comercial             numeric,
    incluir_rede                   numeric(1) default 0,
    desconto_promocional           numeric(7,4),
    desconto_especial              numeric(7,4),
    desconto_financeiro            numeric(7,4),
    desconto_financeiro_acrescido  numeric(1) default 0,
    desconto_instrucao             numeric(7,4),
    desconto_instrucao_acrescido   numeric(1) default 0,
    desconto_promocional_ate       numeric(7,4),
    desconto_especial_ate          numeric(7,4),
    desconto_financeiro_ate        numeric(7,4)
);

create sequence if not exists nuvra_ven.sq_motivo_devolucao_venda start with 1000000000;
create table if not exists nuvra_ven.motivo_devolucao_venda (
    id_motivo_devolucao_venda  numeric primary key
        default nextval('nuvra_ven.sq_motivo_devolucao_venda'),
    codigo                     numeric,
    descricao                  varchar(100)
);

-- Returns reports; OPERACAO 'R' a redelivery of the order.
create sequence if not exists nuvra_ven.sq_boletim_ocorrencia_dev start with 1000000000;
create table if not exists nuvra_ven.boletim_ocorrencia_dev (
    id_boletim_ocorrencia_dev  numeric primary key
        default nextval('nuvra_ven.sq_boletim_ocorrencia_dev'),
    sequencial_pedido          numeric,
    sequencial_romaneio        numeric,
    operacao                   char(1),
    id_motivo_devolucao_venda  numeric,
    observacao                 varchar(400),
    usuario                    varchar(30),
    data                       timestamp(0)
);
create index if not exists ix_boletim_ocorrencia_dev_pedido
    on nuvra_ven.boletim_ocorrencia_dev (sequencial_pedido);

create sequence if not exists nuvra_ven.sq_controle_pedido_entregas start with 1000000000;
create table if not exists nuvra_ven.controle_pedido_entregas (
    id_controle_pedido_entregas  numeric primary key
        default nextval('nuvra_ven.sq_controle_pedido_entregas'),
    sequencial_pedido            numeric,
    id_boletim_ocorrencia_dev    numeric,
    sequencial_romaneio          numeric
);

create sequence if not exists nuvra_fin.sq_especie_comissao start with 1000000000;
create table if not exists nuvra_fin.especie_comissao (
    id_especie_comissao  numeric primary key default nextval('nuvra_fin.sq_especie_comissao'),
    descricao            varchar(60)
);

-- The agent's commission entries; OPERACAO 'C' credit, anything else a debit.
create sequence if not exists nuvra_fin.sq_conta_corrente_agente start with 1000000000;
create table if not exists nuvra_fin.conta_corrente_agente (
    id_conta_corrente_agente  numeric primary key default nextval('nuvra_fin.sq_conta_corrente_agente'),
    sequencial_pedido         numeric,
    id_especie_comissao       numeric,
    data_criacao              timestamp(0),
    data_liberacao            timestamp(0),
    operacao                  char(1),
    documento                 varchar(30),
    titulo_liberacao          varchar(30),
    valor_base                numeric(15,2),
    aliquota_comissao         numeric(7,4),
    valor_comissao            numeric(15,2)
);

-- The store split of a chain order's items (order_items.sql) is read by the order.
create index if not exists ix_pedido_distribuicao_rede_pedido
    on nuvra_ven.pedido_distribuicao_rede (sequencial_pedido);

-- The card-payment events of an order (integrations.sql) carry the acquirer's answer code, whose
-- meaning the payment history shows.
alter table nuvra_ven.historico_transacao_cartao
    add column if not exists motivo varchar(10);

create table if not exists nuvra_ven.motivo_autorizacao_pagamento (
    codigo_resposta  varchar(10) primary key,
    significado      varchar(400)
);

------------------------------------------------------------------------------------------------------
-- Package routines the order window calls. They belong to the ERP's database; these bodies do what
-- the window relies on and little more.
------------------------------------------------------------------------------------------------------

create or replace function nuvra_fin.pkg_cliente__limite_credito(p_codigo_cliente numeric)
    returns numeric
    language sql stable
as $$
    select coalesce(c.limite_credito, 0) from nuvra_fin.cliente c where c.codigo_cliente = p_codigo_cliente
$$;

-- The receivables are not kept in this module's schema: no open debt.
create or replace function nuvra_fin.pkg_cliente__valor_debito(p_codigo_cliente numeric)
    returns numeric
    language sql stable
as $$
    select 0::numeric
$$;

-- The value of the customer's orders not yet invoiced nor cancelled.
create or replace function nuvra_fin.pkg_cliente__pedidos_pendentes(p_codigo_cliente numeric,
                                                                    p_sequencial_pedido numeric,
                                                                    p_codigo_empresa numeric)
    returns numeric
    language sql stable
as $$
    select coalesce(sum(round(it.quantidade * coalesce(it.valor_unitario, 0), 2)), 0)
      from nuvra_ven.pedido pe
      join nuvra_ven.item_pedido it on it.sequencial_pedido = pe.sequencial_pedido
     where pe.codigo_cliente = p_codigo_cliente
       and pe.situacao in ('A', 'E')
       and coalesce(it.rotulo, ' ') <> 'CANCELADO'
       and pe.sequencial_pedido <> coalesce(nullif(p_sequencial_pedido, 0), -1)
$$;

-- The customer's pending orders without reading his whole history: the order window's credit
-- position asks for them at each step.
create index if not exists ix_pedido_cliente_pendente on nuvra_ven.pedido (codigo_cliente)
    where situacao in ('A', 'E');

create or replace function nuvra_fin.pkg_cliente__retorna_local_entrega(p_sequencial_local_entrega numeric)
    returns varchar
    language sql stable
as $$
    select coalesce(l.descricao, l.endereco) from nuvra_fin.local_entrega l
     where l.sequencial_local_entrega = p_sequencial_local_entrega
$$;

-- The due dates of the condition's instalments counted from the delivery date (the emission day
-- when none), as text.
create or replace function nuvra_ven.pkg_pedido__vencimento_titulos(p_data_entrega timestamp,
                                                                    p_sequencial_condicao_pagamento numeric,
                                                                    p_codigo_empresa numeric)
    returns varchar
    language sql stable
as $$
    select string_agg(to_char(coalesce(p_data_entrega, localtimestamp(0)) + make_interval(days => p.dias::int),
                              'DD/MM/YYYY'), ' - ' order by p.dias)
      from nuvra_ven.condicao_pagamento_parcela p
     where p.sequencial_condicao_pagamento = p_sequencial_condicao_pagamento
$$;

-- 1 when the species may be used with the payment condition: every species is allowed here.
create or replace function nuvra_fin.pkg_especie_cobranca__especie_cobranca_permitida(
    p_id_especie_cobranca numeric, p_sequencial_condicao_pagamento numeric)
    returns numeric
    language sql stable
as $$
    select case when p_id_especie_cobranca is null then 0 else 1 end::numeric
$$;

-- The discount conditions matching an order: the most specific row wins.
create or replace function nuvra_ven.pkg_condicao_desconto__linha(p_codigo_empresa numeric,
                                                                  p_codigo_representante numeric,
                                                                  p_codigo_cliente numeric,
                                                                  p_especie_cobranca numeric,
                                                                  p_condicao_pagamento numeric)
    returns setof nuvra_ven.condicao_desconto
    language sql stable
as $$
    select cd.* from nuvra_ven.condicao_desconto cd
     where (cd.codigo_empresa is null or cd.codigo_empresa = p_codigo_empresa)
       and (cd.codigo_representante is null or cd.codigo_representante = p_codigo_representante)
       and (cd.codigo_cliente is null or cd.codigo_cliente = p_codigo_cliente)
       and (cd.id_especie_cobranca is null or cd.id_especie_cobranca = p_especie_cobranca)
       and (cd.sequencial_condicao_pagamento is null
            or cd.sequencial_condicao_pagamento = p_condicao_pagamento)
     order by cd.codigo_empresa desc nulls last, cd.codigo_cliente desc nulls last,
              cd.codigo_representante desc nulls last, cd.id_especie_cobranca desc nulls last,
              cd.sequencial_condicao_pagamento desc nulls last
     limit 1
$$;
do $$
declare
    f text;
begin
    foreach f in array array['desconto_promocional', 'desconto_especial', 'desconto_financeiro',
                             'desconto_promocional_ate', 'desconto_especial_ate',
                             'desconto_financeiro_ate'] loop
        execute format('create or replace function nuvra_ven.pkg_condicao_desconto__%1$s('
                       'p_codigo_empresa numeric, p_codigo_representante numeric, '
                       'p_codigo_cliente numeric, p_especie_cobranca numeric, '
                       'p_condicao_pagamento numeric) returns numeric language sql stable as '
                       '$f$ select coalesce((select %1$s from nuvra_ven.pkg_condicao_desconto__linha('
                       'p_codigo_empresa, p_codigo_representante, p_codigo_cliente, '
                       'p_especie_cobranca, p_condicao_pagamento)), 0) $f$', f);
    end loop;
end
$$;

-- Refreshes the replicated credit history of one customer from the live figures.
create or replace function nuvra_ven.atualiza_hist_credito_cliente(p_codigo_cliente numeric,
                                                                   p_empresa_local numeric,
                                                                   out p_atualizou numeric)
    language plpgsql
as $$
declare
    v_credito numeric := nuvra_fin.pkg_cliente__limite_credito(p_codigo_cliente);
    v_debito numeric := nuvra_fin.pkg_cliente__valor_debito(p_codigo_cliente);
    v_pendente numeric := nuvra_fin.pkg_cliente__pedidos_pendentes(p_codigo_cliente, 0, p_empresa_local);
begin
    insert into nuvra_ven.historico_limite_credito_rpl
        (codigo_cliente, data_atualizacao, valor_credito_total, valor_debito_financeiro,
         valor_debito_pedidos_pendentes, valor_debito_total, valor_disponivel,
         observacao_atualizacao, situacao_atualizacao)
    values (p_codigo_cliente, localtimestamp(0), v_credito, v_debito, v_pendente,
            v_debito + v_pendente, v_credito - v_debito - v_pendente, ' ', 1);
    p_atualizou := 1;
end
$$;
