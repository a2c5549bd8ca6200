-- Seeding scripts of the new account-set wizard. Each section stands between its two
-- marker lines; "##Name" placeholders are filled in before a section is sent.

--CreateAccSetA
use master
restore database [##DBName]
from disk = '##MDKFile'
with move 'QMXSMTemp' to '##MDFFile',
     move 'QMXSMTemp_Log' to '##LDFFile', Replace

use master
alter Database [##DBName]
modify file (name=[QMXSMTemp],NewName=[##DBName])

use master
alter Database [##DBName]
modify file (name=[QMXSMTemp_log],NewName=[##DBName_log])

use QMXSMAccList
--CreateAccSetB

--SubjectA
delete from CW_Subject
delete from CW_SubLen
insert into CW_Subject(KeyID, Code, Name, MoneyID, BoDebit, BoEnd, Property, HoldSub, Grade,
  BoWaibi, BoSign, BoFlow, BoDept, BoEmp, BoObject, BoTrader, BoGoods, BoQty, Closed,
  BoPLSub, BoOften)
select KeyID,
  substring(Code,1,4)+
  (case when ##Lev2<=3 then substring(Code,5+3-##Lev2,##Lev2)
        else (case when len(Code)>4 then replicate('0',##Lev2-3) else '' end)+
             substring(Code,5,3)
   end)+
  (case when ##Lev3<=3 then substring(Code,8+3-##Lev3,##Lev3)
        else (case when len(Code)>7 then replicate('0',##Lev3-3) else '' end)+
             substring(Code,8,3)
   end) as Code,
  Name, 1, BoDebit, BoEnd, Property, HoldSub,
  (case when len(Code)=4 then 1 when len(Code)=7 then 2 else 3 end) as Grade,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BoPLSub, 0
from QMXSMPack..CW_SubTemp
where SubKind=##SubKind
--SubjectB

--SubjectC
delete from CW_Subject
delete from CW_SubLen
insert into CW_SubType(KeyID, Code, Name, Closed)
select KeyID, Code, Name, Closed
from [##DBName]..CW_SubType
;
insert into CW_Subject(
  KeyID, Code, HelpCode, Name, SubTypeID, BoDebit, BoEnd, BoWaibi, MoneyID,
  BoSign, BoFlow, BoDept, BoEmp, BoObject, BoTrader, BoGoods, BoQty,
  Measure, Property, HoldSub, Grade, Closed, BoPLSub, BoOften)
select
  KeyID, Code, HelpCode, Name, SubTypeID, BoDebit, BoEnd, BoWaibi, MoneyID,
  BoSign, BoFlow, BoDept, BoEmp, BoObject, BoTrader, BoGoods, BoQty,
  Measure, Property, HoldSub, Grade, Closed, BoPLSub, BoOften
from [##DBName]..CW_Subject
;
insert into CW_SubLen(KeyID,SubLen1,SubLen2,SubLen3,SubLen4,SubLen5,SubLen6)
select KeyID,SubLen1,SubLen2,SubLen3,SubLen4,SubLen5,SubLen6
from [##DBName]..CW_SubLen
;
update T_Options set TxtValue=(select TxtValue
  from [##DBName]..T_Options where Name='SubGrade1')
where Name='SubGrade1'
update T_Options set TxtValue=(select TxtValue
  from [##DBName]..T_Options where Name='SubGrade2')
where Name='SubGrade2'
update T_Options set TxtValue=(select TxtValue
  from [##DBName]..T_Options where Name='SubGrade3')
where Name='SubGrade3'
update T_Options set TxtValue=(select TxtValue
  from [##DBName]..T_Options where Name='SubGrade4')
where Name='SubGrade4'
update T_Options set TxtValue=(select TxtValue
  from [##DBName]..T_Options where Name='SubGrade5')
where Name='SubGrade5'
update T_Options set TxtValue=(select TxtValue
  from [##DBName]..T_Options where Name='SubGrade6')
where Name='SubGrade6'
;
if not exists (select 1 from CW_Subject where HoldSub=1131)
begin
  if exists (select 1 from CW_Subject where HoldSub=3131 and KeyID=130)
  begin
    update CW_Subject set HoldSub=B.HoldSub
    from CW_Subject A
    inner join QMXSMPack..CW_SubTemp B on B.KeyID=A.KeyID
    where B.HoldSub>0 and B.SubKind=0 and A.HoldSub<>B.HoldSub
  end
  if exists (select 1 from CW_Subject where HoldSub=3131 and KeyID=171)
  begin
    update CW_Subject set HoldSub=B.HoldSub
    from CW_Subject A
    inner join QMXSMPack..CW_SubTemp B on B.KeyID=A.KeyID
    where B.HoldSub>0 and B.SubKind=2 and A.HoldSub<>B.HoldSub
  end
end
;
--SubjectD

--ReportA
insert into CW_BSheet(KeyID, RptTypeID, SequNo, OrderNo, Name, RowNo, LRTag, CalcKind)
select KeyID, RptTypeID, SequNo, OrderNo, Name, RowNo, LRTag, CalcKind
from QMXSMPack..CW_BSheet
where SubKind=0 and RptTypeID=1

insert into CW_BSheetS(KeyID, SecID, SubID, SequNo, ZJTag, DCTag)
select A.KeyID, SecID,
  (case when A.SubCode is not null then S.KeyID else null end) as SubID,
  SequNo, ZJTag, DCTag
from QMXSMPack..CW_BSheetS A
left join CW_Subject S on S.Code=A.SubCode
where A.SubKind=0 and
  A.KeyID in (select KeyID from QMXSMPack..CW_BSheet where SubKind=0 and RptTypeID=1)

insert into CW_Sheet(KeyID,RptTypeID,Name,SequNo,OrderNo,RowNo,LRTag,CalcKind,FixValue)
select KeyID,RptTypeID,Name,SequNo,OrderNo,RowNo,LRTag,CalcKind,FixValue
from QMXSMPack..CW_Sheet
where SubKind=0 and RptTypeID=101

insert into CW_SheetS(KeyID,SecID,YMTag,ZJTag,FDTypeID,SubID,SequNo,FixValue)
select A.KeyID,SecID,YMTag,ZJTag,FDTypeID,
  (case when A.SubCode is not null then S.KeyID else null end) as SubID,
  SequNo,FixValue
from QMXSMPack..CW_SheetS A
left join CW_Subject S on S.Code=A.SubCode
where A.SubKind=0 and
  A.KeyID in (select KeyID from QMXSMPack..CW_Sheet where SubKind=0 and RptTypeID=101)

insert into CW_Sheet(KeyID,RptTypeID,Name,SequNo,OrderNo,RowNo,LRTag,CalcKind,FixValue)
select KeyID,RptTypeID,Name,SequNo,OrderNo,RowNo,LRTag,CalcKind,FixValue
from QMXSMPack..CW_Sheet
where SubKind=0 and RptTypeID=401

insert into CW_SheetS(KeyID,SecID,YMTag,ZJTag,FDTypeID,SubID,SequNo,FixValue)
select A.KeyID,SecID,YMTag,ZJTag,FDTypeID,
  (case when A.SubCode is not null then S.KeyID else null end) as SubID,
  SequNo,FixValue
from QMXSMPack..CW_SheetS A
left join CW_Subject S on S.Code=A.SubCode
where A.SubKind=0 and
  A.KeyID in (select KeyID from QMXSMPack..CW_Sheet where SubKind=0 and RptTypeID=401)

insert into CW_SheetC(KeyID,SecID,ZJTag,CashFlowID,SequNo,FixValue,IOTag)
select KeyID,SecID,ZJTag,CashFlowID,SequNo,FixValue,IOTag
from QMXSMPack..CW_SheetC
where SubKind=0 and
  KeyID in (select KeyID from QMXSMPack..CW_Sheet where SubKind=0 and RptTypeID=401)
--ReportB

--ReportC
insert into CW_BSheet(KeyID, RptTypeID, SequNo, OrderNo, Name, RowNo, LRTag, CalcKind)
select KeyID, RptTypeID, SequNo, OrderNo, Name, RowNo, LRTag, CalcKind
from QMXSMPack..CW_BSheet
where SubKind=2 and RptTypeID=1

insert into CW_BSheetS(KeyID, SecID, SubID, SequNo, ZJTag, DCTag)
select A.KeyID, SecID,
  (case when A.SubCode is not null then S.KeyID else null end) as SubID,
  SequNo, ZJTag, DCTag
from QMXSMPack..CW_BSheetS A
left join CW_Subject S on S.Code=A.SubCode
where A.SubKind=2 and
  A.KeyID in (select KeyID from QMXSMPack..CW_BSheet where SubKind=2 and RptTypeID=1)

insert into CW_Sheet(KeyID,RptTypeID,Name,SequNo,OrderNo,RowNo,LRTag,CalcKind,FixValue)
select KeyID,RptTypeID,Name,SequNo,OrderNo,RowNo,LRTag,CalcKind,FixValue
from QMXSMPack..CW_Sheet
where SubKind=2 and RptTypeID=101

insert into CW_SheetS(KeyID,SecID,YMTag,ZJTag,FDTypeID,SubID,SequNo,FixValue)
select A.KeyID,SecID,YMTag,ZJTag,FDTypeID,
  (case when A.SubCode is not null then S.KeyID else null end) as SubID,
  SequNo,FixValue
from QMXSMPack..CW_SheetS A
left join CW_Subject S on S.Code=A.SubCode
where A.SubKind=2 and
  A.KeyID in (select KeyID from QMXSMPack..CW_Sheet where SubKind=2 and RptTypeID=101)

insert into CW_Sheet(KeyID,RptTypeID,Name,SequNo,OrderNo,RowNo,LRTag,CalcKind,FixValue)
select KeyID,RptTypeID,Name,SequNo,OrderNo,RowNo,LRTag,CalcKind,FixValue
from QMXSMPack..CW_Sheet
where SubKind=0 and RptTypeID=401

insert into CW_SheetS(KeyID,SecID,YMTag,ZJTag,FDTypeID,SubID,SequNo,FixValue)
select A.KeyID,SecID,YMTag,ZJTag,FDTypeID,
  (case when A.SubCode is not null then S.KeyID else null end) as SubID,
  SequNo,FixValue
from QMXSMPack..CW_SheetS A
left join CW_Subject S on S.Code=A.SubCode
where A.SubKind=0 and
  A.KeyID in (select KeyID from QMXSMPack..CW_Sheet where SubKind=0 and RptTypeID=401)

insert into CW_SheetC(KeyID,SecID,ZJTag,CashFlowID,SequNo,FixValue,IOTag)
select KeyID,SecID,ZJTag,CashFlowID,SequNo,FixValue,IOTag
from QMXSMPack..CW_SheetC
where SubKind=0 and
  KeyID in (select KeyID from QMXSMPack..CW_Sheet where SubKind=0 and RptTypeID=401)
--ReportD

--ReportE
insert into CW_BSheet(KeyID, RptTypeID, SequNo, OrderNo, Name, RowNo, LRTag, CalcKind)
select KeyID, RptTypeID, SequNo, OrderNo, Name, RowNo, LRTag, CalcKind
from QMXSMPack..CW_BSheet
where SubKind=3 and RptTypeID=1

insert into CW_BSheetS(KeyID, SecID, SubID, SequNo, ZJTag, DCTag)
select A.KeyID, SecID, SubID, SequNo, ZJTag, DCTag
from QMXSMPack..CW_BSheetS A
where A.SubKind=3 and
  A.KeyID in (select KeyID from QMXSMPack..CW_BSheet where SubKind=3 and RptTypeID=1)

insert into CW_Sheet(KeyID,RptTypeID,Name,SequNo,OrderNo,RowNo,LRTag,CalcKind,FixValue)
select KeyID,RptTypeID,Name,SequNo,OrderNo,RowNo,LRTag,CalcKind,FixValue
from QMXSMPack..CW_Sheet
where SubKind=3 and RptTypeID=101

insert into CW_SheetS(KeyID,SecID,YMTag,ZJTag,FDTypeID,SubID,SequNo,FixValue)
select A.KeyID,SecID,YMTag,ZJTag,FDTypeID, SubID, SequNo,FixValue
from QMXSMPack..CW_SheetS A
where A.SubKind=3 and
  A.KeyID in (select KeyID from QMXSMPack..CW_Sheet where SubKind=3 and RptTypeID=101)

insert into CW_Sheet(KeyID,RptTypeID,Name,SequNo,OrderNo,RowNo,LRTag,CalcKind,FixValue)
select KeyID,RptTypeID,Name,SequNo,OrderNo,RowNo,LRTag,CalcKind,FixValue
from QMXSMPack..CW_Sheet
where SubKind=3 and RptTypeID=401

insert into CW_SheetS(KeyID,SecID,YMTag,ZJTag,FDTypeID,SubID,SequNo,FixValue)
select A.KeyID,SecID,YMTag,ZJTag,FDTypeID, SubID, SequNo,FixValue
from QMXSMPack..CW_SheetS A
where A.SubKind=3 and
  A.KeyID in (select KeyID from QMXSMPack..CW_Sheet where SubKind=3 and RptTypeID=401)

insert into CW_SheetC(KeyID,SecID,ZJTag,CashFlowID,SequNo,FixValue,IOTag)
select KeyID,SecID,ZJTag,CashFlowID,SequNo,FixValue,IOTag
from QMXSMPack..CW_SheetC
where SubKind=3 and
  KeyID in (select KeyID from QMXSMPack..CW_Sheet where SubKind=3 and RptTypeID=401)
--ReportF

--Priv_A
insert into T_PrivGrp(KeyID, Code, Name, Remark, ParentID)
select KeyID, Code, Name, Remark, ParentID
from QMXSMPack.dbo.T_PrivGrp
where KeyID not in (select KeyID from T_PrivGrp)

insert into T_Priv(KeyID, Code, Name, PrivGrpID, ActionName, PrivMask, Remark, UserNo)
select KeyID, Code, Name, PrivGrpID, ActionName, PrivMask, Remark, 0
from QMXSMPack.dbo.T_Priv
where KeyID not in (select KeyID from T_Priv)
--Priv_B

--BillForm_A
delete from RK_BillForm
insert into RK_BillForm(KeyID,BillType,BillName,ColCount,CtrlLeft,CtrlTop,
  RowSpacing,ColSpacing,CtrlWidth,BoDefault,LayoutName,FormName,FrozenCols)
select KeyID,BillType,BillName,ColCount,CtrlLeft,CtrlTop,
  RowSpacing,ColSpacing,CtrlWidth,BoDefault,LayoutName,FormName,FrozenCols
from QMXSMPack.dbo.RK_BillForm

delete from RK_BillFormS
insert into RK_BillFormS(KeyID,CtrlNo,CtrlPos,OrderNo,CtrlType,CtrlState,FieldType,
  FieldName,DefTitle,UDTitle,RowNo,ColNo,DefWidth,UDWidth,
  DefVisible,BoVisible,MustVisible,BoNotNull)
select KeyID,CtrlNo,CtrlPos,OrderNo,CtrlType,CtrlState,FieldType,
  FieldName,DefTitle,UDTitle,RowNo,ColNo,DefWidth,UDWidth,
  DefVisible,BoVisible,MustVisible,BoNotNull
from QMXSMPack.dbo.RK_BillFormS
--BillForm_B

--BillType_A
delete from T_BillType
delete from T_BillTypeS
insert into T_BillType select * from QMXSMPack..T_BillType
insert into T_BillTypeS select * from QMXSMPack..T_BillTypeS
--BillType_B

--Dict_A
delete from T_DictType
delete from T_Dict
insert into T_DictType select * from QMXSMPack..T_DictType
insert into T_Dict select * from QMXSMPack..T_Dict
--Dict_B

--GdSubGp2001_A
insert into T_GoodsSubGp(KeyID, Code, Name, GdAttrID, SRSubID, CBSubID,
  CHSubID, WTSubID, TZSubID, ZPSubID, Closed)
values(5, '0001', '库存商品类', 5, 149, 154, 30, 33, 153, 157, 0)
insert into T_GoodsSubGp(KeyID, Code, Name, GdAttrID, SRSubID, CBSubID, Closed)
values(11, '0002', '服务劳务类', 11, 150, 156, 0)
insert into T_GoodsSubGp(KeyID, Code, Name, GdAttrID, SRSubID, CBSubID, Closed)
values(12, '0003', '其他收入类', 12, 150, 156, 0)
insert into T_GoodsSubGp(KeyID, Code, Name, GdAttrID, SRSubID, CBSubID, Closed)
values(13, '0004', '其他支出类', 13, 150, 156, 0)
--GdSubGp2001_B

--GdSubGp2006_A
insert into T_GoodsSubGp(KeyID, Code, Name, GdAttrID, SRSubID, CBSubID,
  CHSubID, WTSubID, TZSubID, ZPSubID, Closed)
values(5, '0001', '库存商品类', 5, 197, 210, 36, 37, 209, 222, 0)
insert into T_GoodsSubGp(KeyID, Code, Name, GdAttrID, SRSubID, CBSubID, Closed)
values(11, '0002', '服务劳务类', 11, 202, 211, 0)
insert into T_GoodsSubGp(KeyID, Code, Name, GdAttrID, SRSubID, CBSubID, Closed)
values(12, '0003', '其他收入类', 12, 202, 211, 0)
insert into T_GoodsSubGp(KeyID, Code, Name, GdAttrID, SRSubID, CBSubID, Closed)
values(13, '0004', '其他支出类', 13, 202, 211, 0)
--GdSubGp2006_B

--Columns_A
select A.name
from syscolumns A
inner join sysobjects B on B.id=A.id
where B.xtype='U' and B.name='##TableName'
  and A.name in
  (
    select C.name
    from [##DBName]..syscolumns C
    inner join [##DBName]..sysobjects D on D.id=C.id
    where D.xtype='U' and D.name='##TableName'
  )
order by A.colid
--Columns_B

--CopyTable_A
insert into ##TableName(##FieldList)
select ##FieldList
from [##DBName]..##TableName
--CopyTable_B
