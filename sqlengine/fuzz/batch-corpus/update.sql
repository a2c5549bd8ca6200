if not exists (select 1 from AccList where KeyID=1)
begin
 update AccList set DelFlag=B.KeyID from AccList A inner join QMXSMPack..CW_SubTemp B on B.KeyID=A.KeyID where B.KeyID>0
end else select 1