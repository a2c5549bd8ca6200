-- The schema of an account set (one company book). Written once: the empty account set
-- and the sample are both made from it.

create table T_Options (
  KeyID       T_KEYID      not null,
  Name        T_VA64       not null,
  TxtValue    T_VA1000     null,
  constraint PK_T_OPTIONS primary key (KeyID)
)

-- KeyID 1 is the administrator. Passwords are compared as typed by the programs.
create table T_Operator (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA32       not null,
  Password    T_VA64       null,
  BoAdmin     T_BYTE       not null default 0,
  DeptID      T_INTEGER    null,
  Closed      T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_OPERATOR primary key (KeyID)
)

create table T_OpPriv (
  KeyID       T_KEYID      not null,
  OpID        T_INTEGER    not null,
  PrivID      T_INTEGER    not null,
  PrivMask    T_INTEGER    not null default 0,
  constraint PK_T_OPPRIV primary key (KeyID)
)

create table T_Params (
  KeyID       T_KEYID      not null,
  StartDate   T_DATETIME   null,
  constraint PK_T_PARAMS primary key (KeyID)
)

create table CW_Money (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA32       not null,
  Rate        T_PRICE      not null default 1,
  BoBase      T_BYTE       not null default 0,
  Closed      T_BYTE       not null default 0,
  constraint PK_CW_MONEY primary key (KeyID)
)

create table CW_VouWord (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA16       not null,
  Closed      T_BYTE       not null default 0,
  constraint PK_CW_VOUWORD primary key (KeyID)
)

create table CW_SubType (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA32       not null,
  Closed      T_BYTE       not null default 0,
  constraint PK_CW_SUBTYPE primary key (KeyID)
)

-- Chart of accounts. The Bo* flags switch on auxiliary accounting: foreign currency,
-- cash/bank subject, cash-flow item, department, employee, object, trading partner,
-- goods and quantity. HoldSub marks the subject's role (1131 receivable, 1151 prepayment,
-- 2121 payable, 2131 advance receipt, 3131 current-year profit).
create table CW_Subject (
  KeyID       T_KEYID      not null,
  Code        T_VA32       not null,
  HelpCode    T_VA32       null,
  Name        T_VA64       not null,
  SubTypeID   T_INTEGER    null,
  BoDebit     T_BYTE       not null default 1,
  BoEnd       T_BYTE       not null default 1,
  BoWaibi     T_BYTE       not null default 0,
  MoneyID     T_INTEGER    not null default 1,
  BoSign      T_BYTE       not null default 0,
  BoFlow      T_BYTE       not null default 0,
  BoDept      T_BYTE       not null default 0,
  BoEmp       T_BYTE       not null default 0,
  BoObject    T_BYTE       not null default 0,
  BoTrader    T_BYTE       not null default 0,
  BoGoods     T_BYTE       not null default 0,
  BoQty       T_BYTE       not null default 0,
  Measure     T_VA16       null,
  Property    T_BYTE       not null default 1,
  HoldSub     T_INTEGER    not null default 0,
  Grade       T_BYTE       not null default 1,
  Closed      T_BYTE       not null default 0,
  BoPLSub     T_BYTE       not null default 0,
  BoOften     T_BYTE       not null default 0,
  constraint PK_CW_SUBJECT primary key (KeyID)
)
create index IX_CW_SUBJECT_CODE on CW_Subject(Code)

-- Total code length of a subject of each level.
create table CW_SubLen (
  KeyID       T_KEYID      not null,
  SubLen1     T_INTEGER    not null,
  SubLen2     T_INTEGER    not null,
  SubLen3     T_INTEGER    not null,
  SubLen4     T_INTEGER    not null,
  SubLen5     T_INTEGER    not null,
  SubLen6     T_INTEGER    not null,
  constraint PK_CW_SUBLEN primary key (KeyID)
)

-- Opening balances of the leaf subjects, in the subject's own direction.
create table CW_SubInit (
  KeyID       T_KEYID      not null,
  SubID       T_INTEGER    not null,
  InitBala    T_MONEY      not null default 0,
  YearDebit   T_MONEY      not null default 0,
  YearCredit  T_MONEY      not null default 0,
  constraint PK_CW_SUBINIT primary key (KeyID)
)

-- Cash-flow items that vouchers on cash subjects are tagged with. FlowClass 1 operating,
-- 2 investing, 3 financing, 4 exchange rate; IOTag 0 receipts, 1 payments.
create table CW_CashFlow (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA128      not null,
  FlowClass   T_BYTE       not null,
  IOTag       T_BYTE       not null default 0,
  Closed      T_BYTE       not null default 0,
  constraint PK_CW_CASHFLOW primary key (KeyID)
)

create table CW_RptType (
  KeyID       T_KEYID      not null,
  Name        T_VA64       not null,
  Closed      T_BYTE       not null default 0,
  constraint PK_CW_RPTTYPE primary key (KeyID)
)

-- Report definitions (see the template's tables for the meaning of the columns); filled
-- from the template for the chart the account set uses.
create table CW_BSheet (
  KeyID       T_KEYID      not null,
  RptTypeID   T_INTEGER    not null,
  SequNo      T_INTEGER    not null,
  OrderNo     T_INTEGER    not null,
  Name        T_VA128      not null,
  RowNo       T_INTEGER    not null default 0,
  LRTag       T_BYTE       not null default 0,
  CalcKind    T_BYTE       not null default 0,
  constraint PK_CW_BSHEET primary key (KeyID)
)

create table CW_BSheetS (
  KeyID       T_KEYID      not null,
  SecID       T_INTEGER    not null,
  SubID       T_INTEGER    null,
  SequNo      T_INTEGER    not null default 0,
  ZJTag       T_BYTE       not null default 0,
  DCTag       T_BYTE       not null default 0,
  constraint PK_CW_BSHEETS primary key (KeyID, SecID)
)

create table CW_Sheet (
  KeyID       T_KEYID      not null,
  RptTypeID   T_INTEGER    not null,
  Name        T_VA128      not null,
  SequNo      T_INTEGER    not null,
  OrderNo     T_INTEGER    not null,
  RowNo       T_INTEGER    not null default 0,
  LRTag       T_BYTE       not null default 0,
  CalcKind    T_BYTE       not null default 0,
  FixValue    T_MONEY      not null default 0,
  constraint PK_CW_SHEET primary key (KeyID)
)

create table CW_SheetS (
  KeyID       T_KEYID      not null,
  SecID       T_INTEGER    not null,
  YMTag       T_BYTE       not null default 0,
  ZJTag       T_BYTE       not null default 0,
  FDTypeID    T_INTEGER    not null default 0,
  SubID       T_INTEGER    null,
  SequNo      T_INTEGER    not null default 0,
  FixValue    T_MONEY      not null default 0,
  constraint PK_CW_SHEETS primary key (KeyID, SecID)
)

create table CW_SheetC (
  KeyID       T_KEYID      not null,
  SecID       T_INTEGER    not null,
  ZJTag       T_BYTE       not null default 0,
  CashFlowID  T_INTEGER    not null,
  SequNo      T_INTEGER    not null default 0,
  FixValue    T_MONEY      not null default 0,
  IOTag       T_BYTE       not null default 0,
  constraint PK_CW_SHEETC primary key (KeyID, SecID)
)
GO

-- Base data. Codes are the operator's; KeyIDs are what other rows refer to.

-- Cash and bank accounts of the trade side, each posted to a cash or bank subject.
create table T_Account (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  AccType     T_BYTE       not null default 1,
  BankID      T_INTEGER    null,
  AccNo       T_VA64       null,
  SubID       T_INTEGER    null,
  AccInitBala T_MONEY      not null default 0,
  AccBala     T_MONEY      not null default 0,
  Closed      T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_ACCOUNT primary key (KeyID)
)

create table T_Area (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  ParentID    T_INTEGER    not null default 0,
  Closed      T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_AREA primary key (KeyID)
)

create table T_Bank (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  Closed      T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_BANK primary key (KeyID)
)

create table T_Brand (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  Closed      T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_BRAND primary key (KeyID)
)

-- Stock phrases for voucher and bill briefs, by type.
create table T_BriefType (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  Closed      T_BYTE       not null default 0,
  constraint PK_T_BRIEFTYPE primary key (KeyID)
)

create table T_Brief (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA128      not null,
  BriefTypeID T_INTEGER    not null,
  Closed      T_BYTE       not null default 0,
  constraint PK_T_BRIEF primary key (KeyID)
)

create table T_Dept (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  ParentID    T_INTEGER    not null default 0,
  Tel         T_VA32       null,
  Closed      T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_DEPT primary key (KeyID)
)

create table T_EmpTp (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  Closed      T_BYTE       not null default 0,
  constraint PK_T_EMPTP primary key (KeyID)
)

-- Stock-in and stock-out reasons other than purchase and sale (IOTag 0 in, 1 out),
-- with the subject the other side of the entry goes to.
create table T_IOType (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  IOTag       T_BYTE       not null default 0,
  SubID       T_INTEGER    null,
  Closed      T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_IOTYPE primary key (KeyID)
)

-- Receipt and expense items (fees, sundry income) by type.
create table T_ItemType (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  IOTag       T_BYTE       not null default 1,
  Closed      T_BYTE       not null default 0,
  constraint PK_T_ITEMTYPE primary key (KeyID)
)

create table T_Item (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  ItemTypeID  T_INTEGER    not null,
  SubID       T_INTEGER    null,
  Closed      T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_ITEM primary key (KeyID)
)

-- Accounting objects (projects, contracts) for subjects that keep them.
create table T_Object (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  Closed      T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_OBJECT primary key (KeyID)
)

-- Settlement methods; BoBank 1 when the money moves through a bank account.
create table T_Settle (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  BoBank      T_BYTE       not null default 1,
  Closed      T_BYTE       not null default 0,
  constraint PK_T_SETTLE primary key (KeyID)
)

create table T_Store (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  Keeper      T_VA32       null,
  Tel         T_VA32       null,
  Address     T_VA255      null,
  Closed      T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_STORE primary key (KeyID)
)
GO

create table T_Emp (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA32       not null,
  EmpTpID     T_INTEGER    null,
  DeptID      T_INTEGER    null,
  Sex         T_VA8        null,
  Duty        T_VA32       null,
  Tel         T_VA32       null,
  Mobile      T_VA32       null,
  Closed      T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_EMP primary key (KeyID)
)

create table T_TraderTp (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  ParentID    T_INTEGER    not null default 0,
  Closed      T_BYTE       not null default 0,
  constraint PK_T_TRADERTP primary key (KeyID)
)

-- Customers and suppliers. TradKind 1 customer, 2 supplier, 3 both. TradBala is what the
-- partner owes (positive) or is owed (negative) on sales and purchases; PreBala the
-- advance received from a customer (positive) or paid to a supplier (negative).
create table T_Trader (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA128      not null,
  ShortName   T_VA32       null,
  HelpCode    T_VA32       null,
  TraderTpID  T_INTEGER    null,
  AreaID      T_INTEGER    null,
  TradKind    T_BYTE       not null default 1,
  Linkman     T_VA32       null,
  Tel         T_VA32       null,
  Fax         T_VA32       null,
  Mobile      T_VA32       null,
  Address     T_VA255      null,
  Zip         T_VA16       null,
  EMail       T_VA64       null,
  BankName    T_VA64       null,
  BankAccNo   T_VA64       null,
  TaxNo       T_VA32       null,
  EmpID       T_INTEGER    null,
  SettleID    T_INTEGER    null,
  CreditLimit T_MONEY      not null default 0,
  CreditDays  T_INTEGER    not null default 0,
  TradBala    T_MONEY      not null default 0,
  PreBala     T_MONEY      not null default 0,
  Closed      T_BYTE       not null default 0,
  Remark      T_VA255      null,
  constraint PK_T_TRADER primary key (KeyID)
)

create table T_GoodsType (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  ParentID    T_INTEGER    not null default 0,
  Closed      T_BYTE       not null default 0,
  constraint PK_T_GOODSTYPE primary key (KeyID)
)

-- Goods sub-groups decide the subjects a goods line is posted to: revenue (SR), cost (CB),
-- stock (CH), goods sent out (WT), stock-take gains (TZ) and free gifts (ZP).
-- GdAttrID 5 stock goods, 11 services, 12 other income, 13 other expenses.
create table T_GoodsSubGp (
  KeyID       T_KEYID      not null,
  Code        T_VA16       not null,
  Name        T_VA64       not null,
  GdAttrID    T_INTEGER    not null,
  SRSubID     T_INTEGER    null,
  CBSubID     T_INTEGER    null,
  CHSubID     T_INTEGER    null,
  WTSubID     T_INTEGER    null,
  TZSubID     T_INTEGER    null,
  ZPSubID     T_INTEGER    null,
  Closed      T_BYTE       not null default 0,
  constraint PK_T_GOODSSUBGP primary key (KeyID)
)

create table T_Goods (
  KeyID        T_KEYID     not null,
  Code         T_VA32      not null,
  Name         T_VA128     not null,
  HelpCode     T_VA32      null,
  Spec         T_VA64      null,
  Unit         T_VA16      null,
  GoodsTypeID  T_INTEGER   null,
  GoodsSubGpID T_INTEGER   null,
  BrandID      T_INTEGER   null,
  BarCode      T_VA32      null,
  TaxRate      T_RATE      not null default 0,
  InPrice      T_PRICE     not null default 0,
  SalePrice    T_PRICE     not null default 0,
  MinStock     T_QTY       not null default 0,
  MaxStock     T_QTY       not null default 0,
  GdInitPrc    T_PRICE     not null default 0,
  Closed       T_BYTE      not null default 0,
  Remark       T_VA255     null,
  constraint PK_T_GOODS primary key (KeyID)
)

-- Parts of a goods bundle.
create table T_GoodsGrp (
  KeyID       T_KEYID      not null,
  GoodsID     T_INTEGER    not null,
  ItemGoodsID T_INTEGER    not null,
  Qty         T_QTY        not null default 1,
  Remark      T_VA255      null,
  constraint PK_T_GOODSGRP primary key (KeyID)
)

-- Opening stock per store, at the opening unit cost.
create table T_GoodsInit (
  KeyID       T_KEYID      not null,
  StoreID     T_INTEGER    not null,
  GoodsID     T_INTEGER    not null,
  Qty         T_QTY        not null default 0,
  Price       T_PRICE      not null default 0,
  Amount      T_MONEY      not null default 0,
  constraint PK_T_GOODSINIT primary key (KeyID)
)
GO
