-- The sample account set is seeded the way the new account-set wizard seeds one: the
-- options, the start date (written as an explicit date), the print templates and the voucher
-- word as the wizard writes them; the chart, reports, privileges, bill types, layouts, goods
-- sub-groups and dictionaries follow from the wizard's script library (2006 chart, code
-- lengths 4-3-3-3-3-3, trading partners kept as auxiliary accounts of the control subjects).

insert into T_Options(KeyID, Name, TxtValue) values(1, 'GeneralTaxpayer', '1')
insert into T_Options(KeyID, Name, TxtValue) values(2, 'YWCWBind', '1')
insert into T_Options(KeyID, Name, TxtValue) values(3, 'TradIsFZHS', '1')
insert into T_Options(KeyID, Name, TxtValue) values(4, 'AccSetName', '财务例子账')
insert into T_Options(KeyID, Name, TxtValue) values(5, 'StartYear', '2024')
insert into T_Options(KeyID, Name, TxtValue) values(6, 'StartMonth', '1')
insert into T_Options(KeyID, Name, TxtValue) values(7, 'CWWorkYear', '2024')
insert into T_Options(KeyID, Name, TxtValue) values(8, 'CWWorkMonth', '1')
insert into T_Options(KeyID, Name, TxtValue) values(9, 'YWWorkYear', '2024')
insert into T_Options(KeyID, Name, TxtValue) values(10, 'YWWorkMonth', '1')
insert into T_Options(KeyID, Name, TxtValue) values(11, 'YWTaxRate', '13')
insert into T_Options(KeyID, Name, TxtValue) values(12, 'CWCalendarKind', '0')
insert into T_Options(KeyID, Name, TxtValue) values(13, 'CWClearPLKind', '0')
insert into T_Options(KeyID, Name, TxtValue) values(14, 'CWVouAudiKind', '1')
insert into T_Options(KeyID, Name, TxtValue) values(15, 'SubGrade1', '4')
insert into T_Options(KeyID, Name, TxtValue) values(16, 'SubGrade2', '3')
insert into T_Options(KeyID, Name, TxtValue) values(17, 'SubGrade3', '3')
insert into T_Options(KeyID, Name, TxtValue) values(18, 'SubGrade4', '3')
insert into T_Options(KeyID, Name, TxtValue) values(19, 'SubGrade5', '3')
insert into T_Options(KeyID, Name, TxtValue) values(20, 'SubGrade6', '3')
insert into T_Options(KeyID, Name, TxtValue) values(21, 'CorpName', '广州市恒达商贸有限公司')
insert into T_Options(KeyID, Name, TxtValue) values(22, 'CorpLegalRep', '张明')
insert into T_Options(KeyID, Name, TxtValue) values(23, 'CorpBankAccNo', '3602000109200012345')
insert into T_Options(KeyID, Name, TxtValue) values(24, 'OrganizationNo', '')
insert into T_Options(KeyID, Name, TxtValue) values(25, 'CorpTaxNo', '91440101000000000X')
insert into T_Options(KeyID, Name, TxtValue) values(26, 'CorpLinkman', '李芳')
insert into T_Options(KeyID, Name, TxtValue) values(27, 'CorpTel', '020-87650000')
insert into T_Options(KeyID, Name, TxtValue) values(28, 'CorpFax', '020-87650001')
insert into T_Options(KeyID, Name, TxtValue) values(29, 'CorpZip', '510620')
insert into T_Options(KeyID, Name, TxtValue) values(30, 'CorpAddress', '广州市天河区天河北路100号')
insert into T_Options(KeyID, Name, TxtValue) values(31, 'CorpEMail', '')
insert into T_Options(KeyID, Name, TxtValue) values(32, 'CorpURL', '')

insert into T_Params(KeyID,StartDate) values(1,cast('20240101' as datetime))

 insert into T_TempFile(KeyID,TypeName,TempName,TempFile,Remark,Version,EditDate)  select KeyID,TypeName,TempName,TempFile,Remark,Version,EditDate  from [QMXSMPack]..T_TempFile 

 insert into CW_VouWord(KeyID,Code,Name,Closed)  values(1,'0001','记',0)
GO
