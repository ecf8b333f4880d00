-- Order entry: the order header's stored columns, the registers the order list joins, the audit and
-- occurrence rows it writes, and stand-ins for the ERP's package routines it calls. Conventions: see
-- common.sql.
--
-- Cities, postal codes, loads and billing species are integrations.sql's, which comes first: this file
-- only adds the columns order entry alone reads. Columns of tables created elsewhere are added column
-- by column, only when missing.

------------------------------------------------------------------------------------------------------
-- Settings, staff rights, teams
------------------------------------------------------------------------------------------------------

alter table nuvra.config_nuvra
    add column if not exists controla_numeracao_pedido  numeric(1) default 0,
    add column if not exists calculo_faturamento        varchar(20),
    add column if not exists gerar_romaneio_pedido      numeric(1) default 0,
    add column if not exists ativa_log_auditoria        numeric(1) default 0;

alter table nuvra_rh.funcionario
    add column if not exists alterar_pedidos                numeric(1) default 0,
    add column if not exists altera_pedido_aprovado         numeric(1) default 0,
    add column if not exists permite_liberar_preco_venda    numeric(1) default 0,
    add column if not exists permite_gerar_rom_tela_pedido  numeric(1) default 0;

-- 1: the member also sees the team's orders typed by other users.
alter table nuvra_ven.equipe_venda_usuario
    add column if not exists visualiza_pedido_equipe  numeric(1) default 0;

-- FILTRO_DIGITACAO_PEDIDO: 'E' orders organised by sales team, 'R' by sales region. SQ_PEDIDO: the
-- sequence of the company's order keys (null: nuvra_ven.sq_pedido). TIPO_NOME_CLIENTE 'R' shows a
-- customer by company name, anything else by trade name.
alter table nuvra_ven.parametros
    add column if not exists utiliza_ordem_carregamento     numeric(1) default 0,
    add column if not exists consulta_sintegra              numeric(1) default 0,
    add column if not exists consulta_sintegra_marchant     numeric(1) default 0,
    add column if not exists dias_maximo_entrega            numeric,
    add column if not exists tipo_dias_maximo_entrega       char(1),
    add column if not exists filtro_digitacao_pedido        char(1) default 'R',
    add column if not exists validar_tipo_frete_romaneio    numeric(1) default 0,
    add column if not exists emitir_alerta_pedido_pendente  numeric(1),
    add column if not exists emitir_alert_pedido_dt_futura  numeric(1),
    add column if not exists cancelar_aut_pedidos           numeric(1),
    add column if not exists dias_cancelamento_pedido       numeric,
    add column if not exists validar_duplicidade_pedido     numeric(1) default 0,
    add column if not exists valida_cliente_dev_romaneio    numeric(1) default 0,
    add column if not exists bloqueia_forma_expedicao       numeric(1) default 0,
    add column if not exists modelo_impressao_pedido        varchar(2),
    add column if not exists sq_pedido                      varchar(61),
    add column if not exists utiliza_proxy                  numeric(1) default 0,
    add column if not exists proxy                          varchar(100),
    add column if not exists porta_internet                 numeric,
    add column if not exists usuario_sintegra               varchar(60),
    add column if not exists host                           varchar(100),
    add column if not exists frete_padrao                   numeric,
    add column if not exists tipo_nome_cliente              char(1) default 'F',
    add column if not exists expedicao_manual_simplificada  numeric(1) default 0;

-- Days after which a pending order of an agent is cancelled, overriding the company's.
create sequence if not exists nuvra_ven.sq_parametros_excecao_agente_can start with 1000000000;
create table if not exists nuvra_ven.parametros_excecao_agente_can (
    id_parametros_excecao_agente  numeric primary key
        default nextval('nuvra_ven.sq_parametros_excecao_agente_can'),
    codigo_empresa        numeric not null,
    codigo_representante  numeric not null,
    dias_cancelamento     numeric,
    unique (codigo_empresa, codigo_representante)
);

------------------------------------------------------------------------------------------------------
-- Places: states; the customer's address on its entity
------------------------------------------------------------------------------------------------------

create table if not exists nuvra_mat.estado (
    uf  char(2) primary key
);
alter table nuvra_mat.estado
    add column if not exists nome              varchar(60),
    add column if not exists codigo_regiao_uf  numeric;

alter table nuvra_ven.entidade
    add column if not exists cep       varchar(9),
    add column if not exists endereco  varchar(120),
    add column if not exists numero    varchar(20),
    add column if not exists bairro    varchar(60),
    add column if not exists telefone  varchar(20);

------------------------------------------------------------------------------------------------------
-- Customer status, price tables and currency indexes, billing species, sections, ports
------------------------------------------------------------------------------------------------------

create sequence if not exists nuvra_fin.sq_situacao_cliente start with 1000000000;
create table if not exists nuvra_fin.situacao_cliente (
    sequencial_situacao_cliente  numeric primary key default nextval('nuvra_fin.sq_situacao_cliente'),
    descricao                    varchar(60) not null
);

create sequence if not exists nuvra_fin.sq_indice start with 1000000000;
create table if not exists nuvra_fin.indice (
    codigo_indice  numeric primary key default nextval('nuvra_fin.sq_indice'),
    descricao      varchar(60) not null,
    cifra          varchar(5)  -- currency symbol
);

-- TIPO_QTDE_NEGOCIADA: 'P' quantity negotiated for the whole order (mix), 'I' per item;
-- VARIACAO_UNIDADE_VENDIDA 1 lets the order vary the unit sold.
create sequence if not exists nuvra_ven.sq_tabela_preco start with 1000000000;
create table if not exists nuvra_ven.tabela_preco (
    sequencial_tabela_preco   numeric primary key default nextval('nuvra_ven.sq_tabela_preco'),
    numero_tabela             numeric not null,
    descricao                 varchar(60) not null,
    codigo_empresa            numeric,
    tipo_preco                char(1),
    tipo_qtde_negociada       char(1),
    variacao_unidade_vendida  numeric(1) default 0,
    codigo_indice             numeric
);

alter table nuvra_fin.cliente
    add column if not exists sequencial_situacao_cliente  numeric,
    add column if not exists sequencial_tabela_preco      numeric;

-- A species' minimum instalment, checked when VALIDA_MINIMO_PARCELAS is 1.
alter table nuvra_fin.especie_cobranca
    add column if not exists valida_minimo_parcelas  numeric(1) default 0,
    add column if not exists valor_minimo_parcela    numeric(15,2);

-- The species an agent may sell with, and his minimum order value in each.
create sequence if not exists nuvra_fin.sq_especie_cobranca_repres start with 1000000000;
create table if not exists nuvra_fin.especie_cobranca_repres (
    id_especie_cobranca_repres  numeric primary key
        default nextval('nuvra_fin.sq_especie_cobranca_repres'),
    codigo_representante  numeric not null,
    id_especie_cobranca   numeric not null,
    pedido_minimo         numeric(15,2),
    unique (codigo_representante, id_especie_cobranca)
);

-- The species a customer is limited to.
create sequence if not exists nuvra_fin.sq_especie_cobranca_cliente start with 1000000000;
create table if not exists nuvra_fin.especie_cobranca_cliente (
    id_especie_cobranca_cliente  numeric primary key
        default nextval('nuvra_fin.sq_especie_cobranca_cliente'),
    codigo_cliente       numeric not null,
    id_especie_cobranca  numeric not null,
    unique (codigo_cliente, id_especie_cobranca)
);

create sequence if not exists nuvra_ven.sq_secao_comercial start with 1000000000;
create table if not exists nuvra_ven.secao_comercial (
    id_secao_comercial  numeric primary key default nextval('nuvra_ven.sq_secao_comercial'),
    descricao           varchar(60) not null
);

create sequence if not exists nuvra_ven.sq_porto start with 1000000000;
create table if not exists nuvra_ven.porto (
    sequencial_porto  numeric primary key default nextval('nuvra_ven.sq_porto'),
    descricao         varchar(60) not null
);

alter table nuvra_fin.regiao_venda
    add column if not exists sequencial_setor_venda  numeric;

-- NECESSITA_APROVACAO 'S': a closed order waits for approval; MODELO_NF the document model of the
-- category's invoices.
alter table nuvra_ven.categoria_pedido
    add column if not exists tolerancia                     numeric,
    add column if not exists utiliza_cota_estoque           numeric(1) default 0,
    add column if not exists bloqueio_por_limite            numeric(1) default 0,
    add column if not exists necessita_aprovacao            char(1) default 'N',
    add column if not exists informar_qtde_aux_mov_estoque  numeric(1) default 0,
    add column if not exists modelo_nf                      varchar(2);

-- UNIDADE_PESO: the unit the weight is kept in (null: the unit of measure); a load composition
-- product ships other products inside it.
alter table nuvra_ven.produto
    add column if not exists unidade_peso           varchar(6),
    add column if not exists peso_bruto             numeric(15,4),
    add column if not exists permite_peso_padrao    numeric(1) default 0,
    add column if not exists quantidade_embalagem   numeric(15,3),
    add column if not exists composicao_carga       numeric(1) default 0,
    add column if not exists peso_minimo_expedicao  numeric(15,3);

-- Products assembled in a warehouse of the company.
create sequence if not exists nuvra_mat.sq_composicao_produto start with 1000000000;
create table if not exists nuvra_mat.composicao_produto (
    id_composicao_produto  numeric primary key default nextval('nuvra_mat.sq_composicao_produto'),
    sequencial_produto     numeric not null,
    codigo_empresa         numeric not null
);
create index if not exists ix_composicao_produto on nuvra_mat.composicao_produto (sequencial_produto);

------------------------------------------------------------------------------------------------------
-- Loads
------------------------------------------------------------------------------------------------------

-- EXPEDIDO (integrations.sql) is 1 once the load was sent to dispatch.
alter table nuvra_ven.romaneio
    add column if not exists codigo_empresa  numeric,
    add column if not exists data            timestamp(0),
    add column if not exists numero_lacre    varchar(30);

------------------------------------------------------------------------------------------------------
-- The order header and its items
------------------------------------------------------------------------------------------------------

-- ORIGEM 'R': a re-invoiced order. The registry letters, the load and the payment link's columns are
-- integrations.sql's.
alter table nuvra_ven.pedido
    add column if not exists sequencial_tabela_preco         numeric,
    add column if not exists sequencial_cota                 numeric,
    add column if not exists sequencial_transportadora       numeric,
    add column if not exists sequencial_redespacho           numeric,
    add column if not exists sequencial_motivo_cancelamento  numeric,
    add column if not exists comissao                        numeric(7,4),
    add column if not exists data_chegada                    timestamp(0),
    add column if not exists tipo_frete                      char(1),
    add column if not exists desconto_promocional            numeric(15,6),
    add column if not exists desconto_concedido              numeric(15,4),
    add column if not exists desconto_especial               numeric(15,4),
    add column if not exists desconto_duplicata              numeric(15,4),
    add column if not exists observacao_nota                 varchar(4000),
    add column if not exists observacao_corpo_nota           varchar(4000),
    add column if not exists observacao_certificado          varchar(4000),
    add column if not exists observacao_frete                varchar(4000),
    add column if not exists observacao_pedido               varchar(4000),
    add column if not exists observacao_nota_remessa         varchar(4000),
    add column if not exists valor                           numeric(15,2),
    add column if not exists data_aprovacao                  timestamp(0),
    add column if not exists data_cancelamento               timestamp(0),
    add column if not exists usuario_cancelamento            varchar(30),
    add column if not exists preferencia_faturamento         varchar(20),
    add column if not exists mercado                         char(1),
    add column if not exists percentual_faturamento          numeric(7,4),
    add column if not exists percentual_recebimento          numeric(7,4),
    add column if not exists codigo_natureza_operacao        varchar(10),
    add column if not exists codigo_natureza_remessa         varchar(10),
    add column if not exists sequencial_fatura               numeric,
    add column if not exists usuario_digitacao               varchar(30),
    add column if not exists impresso                        numeric(1),
    add column if not exists forma_pedido                    varchar(20),
    add column if not exists hora_chegada                    varchar(8),
    add column if not exists data_agendamento                timestamp(0),
    add column if not exists usuario_agendamento             varchar(30),
    add column if not exists motivo_agendamento              varchar(200),
    add column if not exists codigo_erro                     numeric,
    add column if not exists ordem_carregamento              numeric,
    add column if not exists hora_inicial                    varchar(8),
    add column if not exists hora_final                      varchar(8),
    add column if not exists reimprimir_nota                 numeric(1),
    add column if not exists data_impressao_nota             timestamp(0),
    add column if not exists motivo_pendencia                varchar(200),
    add column if not exists usuario_aprovacao               varchar(30),
    add column if not exists sequencial_pedido_principal     numeric,
    add column if not exists id_movimento_cheque             numeric,
    add column if not exists formato_troca                   varchar(20),
    add column if not exists id_cheque_troca                 numeric,
    add column if not exists data_vencimento                 timestamp(0),
    add column if not exists id_safra_cultura                numeric,
    add column if not exists id_tipo_faturamento             numeric,
    add column if not exists usuario_criacao                 varchar(30),
    add column if not exists id_propriedade_rural            numeric,
    add column if not exists quantidade_itens                numeric,
    add column if not exists entrega_imediata                numeric(1),
    add column if not exists valor_negociado                 numeric(15,2),
    add column if not exists codigo_empresa_transferencia    numeric,
    add column if not exists percentual_frete                numeric(7,4),
    add column if not exists margem_pedido                   numeric(15,4),
    add column if not exists usuario_alteracao               varchar(30),
    add column if not exists id_contrato                     numeric,
    add column if not exists expedido                        numeric(1),
    add column if not exists bk_usuario_aprovacao            varchar(30),
    add column if not exists bk_usuario_cancelamento         varchar(30),
    add column if not exists sequencial_local_entrega        numeric,
    add column if not exists id_secao_comercial              numeric,
    add column if not exists abatimento_titulo               numeric(15,2),
    add column if not exists pedido_plataforma               numeric(1),
    add column if not exists despesa_adicional               numeric(15,2),
    add column if not exists abatimento_titulo_devolucao     numeric(15,2),
    add column if not exists numero_pedido_afv               varchar(30),
    add column if not exists sequencial_romaneio_anterior    numeric,
    add column if not exists caixa_postal                    varchar(20),
    add column if not exists aceita_pedido_parcial           numeric(1),
    add column if not exists valor_seguro                    numeric(15,2),
    add column if not exists sequencial_porto                numeric,
    add column if not exists usuario_inclusao_romaneio       varchar(30),
    add column if not exists data_inclusao_romaneio          timestamp(0),
    add column if not exists sequencial_romaneio_antecipado  numeric,
    add column if not exists origem                          char(1),
    add column if not exists destaca_frete_seguro_nota_exp   numeric(1),
    add column if not exists situacao_sefaz_faturamento      char(1),
    add column if not exists condicao_desconto_valor         numeric(15,2),
    add column if not exists condicao_desconto_acrescer      numeric(1),
    add column if not exists data_embarque                   timestamp(0),
    add column if not exists nota_devolucao                  numeric,
    add column if not exists codigo_indice                   numeric,
    add column if not exists codigo_empresa_destino          numeric,
    add column if not exists data_destino                    timestamp(0),
    add column if not exists usuario_destino                 varchar(30),
    add column if not exists obs_cont                        varchar(4000),
    add column if not exists serie_reservado_nota            varchar(3),
    add column if not exists numero_reservado_nota           numeric,
    add column if not exists quantidade_prevista             numeric(15,3),
    add column if not exists distribuicao_rede               numeric(1),
    add column if not exists codigo_modalidade_frete         numeric,
    add column if not exists cobrar_frete_venda              numeric(1),
    add column if not exists reentrega                       numeric(1);
create index if not exists ix_pedido_numero on nuvra_ven.pedido (codigo_empresa, numero_pedido);

-- MODO_EMBARQUE 'B' shipped in bulk; PESO_MEDIO the average stock weight of one unit.
alter table nuvra_ven.item_pedido
    add column if not exists modo_embarque           char(1),
    add column if not exists peso_medio              numeric(15,4),
    add column if not exists peso                    numeric(15,3),
    add column if not exists quantidade_original     numeric(15,3),
    add column if not exists quantidade_corte        numeric(15,3),
    add column if not exists quantidade_und_pedido   numeric(15,3),
    add column if not exists quantidade_peso_pedido  numeric(15,3),
    add column if not exists pesado_und              numeric(15,3),
    add column if not exists pesado_peso             numeric(15,3);

-- Lots an item was shipped from.
create sequence if not exists nuvra_ven.sq_item_pedido_lote start with 1000000000;
create table if not exists nuvra_ven.item_pedido_lote (
    id_item_pedido_lote     numeric primary key default nextval('nuvra_ven.sq_item_pedido_lote'),
    sequencial_item_pedido  numeric not null,
    lote                    varchar(30),
    quantidade              numeric(15,3)
);
create index if not exists ix_item_pedido_lote_item on nuvra_ven.item_pedido_lote (sequencial_item_pedido);

-- Price-release log of an item sold below its table: LIBERACAO 1 released.
create sequence if not exists nuvra_ven.sq_log_liberacao_preco start with 1000000000;
create table if not exists nuvra_ven.log_liberacao_preco (
    id_log_liberacao_preco  numeric primary key default nextval('nuvra_ven.sq_log_liberacao_preco'),
    sequencial_item_pedido  numeric not null,
    liberacao               numeric(1),
    usuario                 varchar(30),
    data                    timestamp(0)
);
create index if not exists ix_log_liberacao_preco_item on nuvra_ven.log_liberacao_preco (sequencial_item_pedido);

-- Store-chain distribution of a platform order.
create sequence if not exists nuvra_ven.sq_distribuicao_pedido start with 1000000000;
create table if not exists nuvra_ven.distribuicao_pedido (
    id_distribuicao_pedido  numeric primary key default nextval('nuvra_ven.sq_distribuicao_pedido'),
    sequencial_pedido       numeric not null,
    codigo_cliente          numeric
);
create index if not exists ix_distribuicao_pedido on nuvra_ven.distribuicao_pedido (sequencial_pedido);

create sequence if not exists nuvra_ven.sq_item_distribuicao_pedido start with 1000000000;
create table if not exists nuvra_ven.item_distribuicao_pedido (
    id_item_distribuicao_pedido  numeric primary key
        default nextval('nuvra_ven.sq_item_distribuicao_pedido'),
    id_distribuicao_pedido  numeric not null,
    sequencial_item_pedido  numeric,
    quantidade              numeric(15,3)
);
create index if not exists ix_item_distribuicao_pedido
    on nuvra_ven.item_distribuicao_pedido (id_distribuicao_pedido);

-- Orders re-invoiced from an occurrence report of returns.
create table if not exists nuvra_ven.boletim_pedido_refaturado (
    id_boletim_ocorrencia_dev  numeric not null,
    sequencial_pedido          numeric not null,
    primary key (id_boletim_ocorrencia_dev, sequencial_pedido)
);
create index if not exists ix_boletim_pedido_refaturado_pedido
    on nuvra_ven.boletim_pedido_refaturado (sequencial_pedido);

-- Numbering occurrences of an order (written when the settings control order numbering).
create sequence if not exists nuvra_ven.sq_ocorrencia_pedido start with 1000000000;
create table if not exists nuvra_ven.ocorrencia_pedido (
    id_ocorrencia_pedido    numeric primary key default nextval('nuvra_ven.sq_ocorrencia_pedido'),
    sequencial_pedido       numeric not null,
    codigo_empresa          numeric,
    data_ult_alteracao      timestamp(0),
    status_pedido           numeric,
    usuario_ult_alt_pedido  varchar(30),
    status_faturamento      numeric,
    data_pedido             timestamp(0)
);
create index if not exists ix_ocorrencia_pedido_pedido on nuvra_ven.ocorrencia_pedido (sequencial_pedido);

-- Invoice numbers reserved for an order and voided.
create sequence if not exists nuvra_mat.sq_inutilizacao_nfe start with 1000000000;
create table if not exists nuvra_mat.inutilizacao_nfe (
    id_inutilizacao_nfe  numeric primary key default nextval('nuvra_mat.sq_inutilizacao_nfe'),
    sequencial_pedido    numeric,
    serie                varchar(3),
    numero_nota          numeric
);
create index if not exists ix_inutilizacao_nfe_pedido on nuvra_mat.inutilizacao_nfe (sequencial_pedido);

------------------------------------------------------------------------------------------------------
-- Invoices of an order
------------------------------------------------------------------------------------------------------

alter table nuvra_mat.nota_saida
    add column if not exists especie  varchar(5);

-- The electronic document of an output invoice. SITUACAO 'G' generated, 'I' authorised,
-- 'C' cancelled, 'R' denied.
create sequence if not exists nuvra_nfe.sq_nota_fiscal start with 1000000000;
create table if not exists nuvra_nfe.nota_fiscal (
    id_nota_fiscal         numeric primary key default nextval('nuvra_nfe.sq_nota_fiscal'),
    sequencial_nota_saida  numeric not null,
    chave_acesso           varchar(44),
    situacao               char(1),
    codigo_modelo          varchar(2)
);
create index if not exists ix_nota_fiscal_saida on nuvra_nfe.nota_fiscal (sequencial_nota_saida);

------------------------------------------------------------------------------------------------------
-- Audit
------------------------------------------------------------------------------------------------------

create sequence if not exists nuvra.sq_log_nuvra start with 1000000000;
create table if not exists nuvra.log_nuvra (
    id_log_nuvra  numeric primary key default nextval('nuvra.sq_log_nuvra'),
    usuario       varchar(30),
    data          timestamp(0),
    form          varchar(100),
    action        varchar(100),
    observacao    varchar(4000)
);

------------------------------------------------------------------------------------------------------
-- Package routines the order list calls. They belong to the ERP's database; these bodies do what
-- the list relies on and little more.
------------------------------------------------------------------------------------------------------

-- The name a company shows its customers by: the company name when the company's parameters ask
-- for it ('R'), else the trade name (the company name when there is none).
create or replace function nuvra_fin.pkg_cliente__retorna_nome_cliente(p_codigo_cliente numeric,
                                                                       p_codigo_empresa numeric)
    returns varchar
    language sql stable parallel safe
as $$
    select case when (select pa.tipo_nome_cliente from nuvra_ven.parametros pa
                       where pa.codigo_empresa = p_codigo_empresa) = 'R'
                then c.razao_social
                else coalesce(c.nome_fantazia, c.razao_social) end
      from nuvra_fin.cliente c
     where c.codigo_cliente = p_codigo_cliente
$$;

-- The quantity in the price table's sale unit: the table's unit variation is not modelled here, so
-- one unit counts as one.
create or replace function nuvra_ven.pkg_item_preco__calcula_fator(p_sequencial_tabela_preco numeric,
                                                                   p_sequencial_produto numeric,
                                                                   p_quantidade numeric)
    returns numeric
    language sql immutable parallel safe
as $$
    select p_quantidade
$$;

------------------------------------------------------------------------------------------------------
-- Demo data of order entry: the generator calls this after it wrote the orders, to fill what only the
-- order list reads (billing species with card links, price tables, loads, shipped and cut items,
-- registry letters, on-behalf shipments, who typed each order). It changes no value the sales
-- summary reads.
------------------------------------------------------------------------------------------------------

create or replace function nuvra_demo.completa_pedidos(seed integer) returns void
    language plpgsql
    set search_path = nuvra_demo, pg_catalog, pg_temp
as $$
declare
    v_clientes integer;
begin
    delete from nuvra_fin.especie_cobranca_repres where id_especie_cobranca_repres < limite_chave();
    delete from nuvra_ven.romaneio where sequencial_romaneio < limite_chave();
    insert into nuvra_fin.especie_cobranca (id_especie_cobranca, descricao, tipo, valida_minimo_parcelas,
                                            valor_minimo_parcela, tipo_integracao_api)
    values (1, 'Boleto Bancário', 'CO', 1, 150, 0), (2, 'Cartão de Crédito - Link', 'CT', 0, null, 1),
           (3, 'Depósito em Conta', 'DE', 0, null, 0), (4, 'Cheque Pré-datado', 'CA', 1, 300, 0)
    on conflict (id_especie_cobranca) do nothing;
    insert into nuvra_fin.indice (codigo_indice, descricao, cifra)
    values (1, 'Real', 'R$'), (2, 'Dólar Comercial', 'USD')
    on conflict (codigo_indice) do nothing;
    insert into nuvra_ven.tabela_preco (sequencial_tabela_preco, numero_tabela, descricao, codigo_empresa,
                                        tipo_preco, tipo_qtde_negociada, variacao_unidade_vendida,
                                        codigo_indice)
    values (1, 1, 'Tabela Varejo', 1, 'V', 'I', 0, 1), (2, 1, 'Tabela Sul', 2, 'V', 'I', 0, 1),
           (3, 1, 'Tabela Aves', 3, 'V', 'P', 1, 1)
    on conflict (sequencial_tabela_preco) do nothing;
    -- Every agent sells on slip with a minimum order, most also by card.
    insert into nuvra_fin.especie_cobranca_repres (id_especie_cobranca_repres, codigo_representante,
                                                   id_especie_cobranca, pedido_minimo)
    select r.codigo_representante * 4 + e.id, r.codigo_representante, e.id,
           case when e.id = 1 then 300 else 0 end
      from nuvra_fin.representante r
      cross join (values (1), (2), (3), (4)) e(id)
     where r.codigo_representante < limite_chave();

    -- One load per company and invoicing day, sent to dispatch; a few approved orders wait on a
    -- load not sent yet.
    insert into nuvra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, numero_lacre, expedido)
    select distinct p.codigo_empresa * 100000 + (p.data_faturamento::date - date '2020-01-01'),
           p.codigo_empresa, p.data_faturamento::date,
           'LC' || (p.codigo_empresa * 100000 + (p.data_faturamento::date - date '2020-01-01')), 1
      from nuvra_ven.pedido p
     where p.sequencial_pedido < limite_chave() and p.situacao = 'F';
    insert into nuvra_ven.romaneio (sequencial_romaneio, codigo_empresa, data, expedido)
    values (1, 1, null, 0), (2, 2, null, 0), (3, 3, null, 0);

    v_clientes := (select count(*) from nuvra_fin.cliente where codigo_cliente < limite_chave());
    update nuvra_ven.pedido p
       set sequencial_romaneio
               = case when p.situacao = 'F'
                      then p.codigo_empresa * 100000 + (p.data_faturamento::date - date '2020-01-01')
                      when p.situacao = 'A' and rnd(seed, 190, p.sequencial_pedido::bigint) < 0.3 then p.codigo_empresa end,
           sequencial_tabela_preco = p.codigo_empresa,
           -- the billing species from the order's own key: no join that an empty table's
           -- statistics could plan row by row
           id_especie_cobranca = case when rnd(seed, 191, p.sequencial_pedido::bigint) < 0.6 then 1
                                     when rnd(seed, 191, p.sequencial_pedido::bigint) < 0.75 then 2
                                     when rnd(seed, 191, p.sequencial_pedido::bigint) < 0.9 then 3 else 4 end,
           cartao_situacao = case when rnd(seed, 191, p.sequencial_pedido::bigint) >= 0.6
                                       and rnd(seed, 191, p.sequencial_pedido::bigint) < 0.75
                                  then (array['P', 'A', 'R', 'C'])[1 + floor(rnd(seed, 192, p.sequencial_pedido::bigint) * 4)::integer] end,
           situacao_sintegra = case when rnd(seed, 193, p.sequencial_pedido::bigint) < 0.03 then 'N'
                                    when rnd(seed, 193, p.sequencial_pedido::bigint) < 0.04 then 'B'
                                    when rnd(seed, 193, p.sequencial_pedido::bigint) < 0.05 then 'F' else 'H' end,
           codigo_cliente_remessa
               = case when rnd(seed, 194, p.sequencial_pedido::bigint) < 0.02
                      then 10001 + (p.codigo_cliente - 10000 + 7) % greatest(v_clientes, 1) end,
           situacao_sefaz_remessa = case when rnd(seed, 194, p.sequencial_pedido::bigint) < 0.02 then 'H' end,
           usuario_digitacao = case when rnd(seed, 195, p.sequencial_pedido::bigint) < 0.7 then 'VENDAS' else 'GERENTE' end,
           usuario_criacao = case when rnd(seed, 195, p.sequencial_pedido::bigint) < 0.7 then 'VENDAS' else 'GERENTE' end,
           tipo_frete = 'C', mercado = 'I'
     where p.sequencial_pedido < limite_chave();

    -- Items are sold by the unit (KG products counted in boxes); invoiced orders shipped every item
    -- (what went short of the order is its cut); approved orders shipped every item, part of them or
    -- nothing yet. Orders not invoiced are outside the sales summary.
    update nuvra_ven.item_pedido i
       set tipo_unidade_medida = 'U',
           quantidade_original = i.quantidade,
           quantidade_corte = case when p.situacao = 'F' then i.quantidade - coalesce(i.quantidade_expedido, 0) else 0 end,
           expedido = case when p.situacao = 'F' then 1
                           when p.situacao = 'A' and rnd(seed, 196, p.sequencial_pedido::bigint) < 0.4 then 1
                           when p.situacao = 'A' and rnd(seed, 196, p.sequencial_pedido::bigint) < 0.6
                                and rnd(seed, 197, i.sequencial_item_pedido::bigint) < 0.5 then 1
                           else 0 end,
           modo_embarque = case when rnd(seed, 198, i.sequencial_item_pedido::bigint) < 0.01 then 'B' end,
           -- an approved order that shipped nothing has weighed nothing yet
           quantidade_peso = case when p.situacao = 'A' and rnd(seed, 196, p.sequencial_pedido::bigint) >= 0.6
                                  then null else i.quantidade_peso end,
           quantidade_expedido = case when p.situacao = 'A' and rnd(seed, 196, p.sequencial_pedido::bigint) >= 0.6
                                      then null else i.quantidade_expedido end
      from nuvra_ven.pedido p
     where p.sequencial_pedido = i.sequencial_pedido
       and i.sequencial_item_pedido < limite_chave();
    update nuvra_ven.produto set peso_bruto = round(peso_liquido * 1.04, 4), quantidade_embalagem = 1
     where sequencial_produto < limite_chave();
end
$$;
