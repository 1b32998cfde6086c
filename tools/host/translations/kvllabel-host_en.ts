<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko_KR">
<context>
    <name>StationWords</name>
    <message>
        <location filename="../StationWords.cpp" line="19"/>
        <source>통신 속도 불일치</source>
        <translation>Baud rate mismatch</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="21"/>
        <source>패리티 불일치</source>
        <translation>Parity mismatch</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="23"/>
        <source>데이터 비트 불일치</source>
        <translation>Data bits mismatch</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="25"/>
        <source>용지 없음</source>
        <translation>Out of paper</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="27"/>
        <source>프린터 일시 정지</source>
        <translation>Printer paused</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="29"/>
        <source>수신 버퍼 가득 참</source>
        <translation>Receive buffer full</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="31"/>
        <source>헤드 열림</source>
        <translation>Print head open</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="33"/>
        <source>리본 없음</source>
        <translation>Out of ribbon</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="45"/>
        <source>프린터 상태 확인 실패</source>
        <translation>Printer status check failed</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="47"/>
        <source>모델 데이터베이스 파일 없음</source>
        <translation>Model database file missing</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="49"/>
        <source>설정 파일(info.ini) 없음</source>
        <translation>Settings file (info.ini) missing</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="51"/>
        <source>스캐너 연결 끊김</source>
        <translation>Scanner disconnected</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="53"/>
        <source>프린터 포트 없음</source>
        <translation>Printer port not found</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="55"/>
        <source>모델 창에서 데이터베이스를 열 수 없음</source>
        <translation>The model window cannot open the database</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="58"/>
        <source>모델 데이터베이스 오류 또는 등록되지 않은 모델</source>
        <translation>Model database error or model not registered</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="61"/>
        <source>이미 등록된 모델</source>
        <translation>Model already registered</translation>
    </message>
    <message>
        <location filename="../StationWords.cpp" line="63"/>
        <source>라벨 인쇄 실패</source>
        <translation>Label printing failed</translation>
    </message>
</context>
<context>
    <name>kvl::tools::HostWindow</name>
    <message>
        <location filename="../HostWindow.cpp" line="64"/>
        <source>기록 켜기</source>
        <translation>Turn journal on</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="69"/>
        <source>KvlLabel 라벨 스테이션</source>
        <translation>KvlLabel Label Station</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="87"/>
        <source>시간</source>
        <translation>Time</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="87"/>
        <location filename="../HostWindow.cpp" line="140"/>
        <source>제조번호</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="87"/>
        <location filename="../HostWindow.cpp" line="139"/>
        <source>모델</source>
        <translation>Model</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="87"/>
        <source>결과</source>
        <translation>Result</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="87"/>
        <source>사유</source>
        <translation>Reason</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="106"/>
        <source>인쇄한 라벨 없음</source>
        <translation>No label printed yet</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="114"/>
        <source>라벨 그림을 그릴 수 없음</source>
        <translation>Cannot draw the label picture</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="118"/>
        <source>폴더 적용</source>
        <translation>Apply folder</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="119"/>
        <source>모델 관리...</source>
        <translation>Manage models...</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="120"/>
        <source>라벨 인쇄</source>
        <translation>Print label</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="121"/>
        <source>재인쇄</source>
        <translation>Reprint</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="138"/>
        <source>라인 폴더</source>
        <translation>Line folder</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="141"/>
        <source>매수</source>
        <translation>Copies</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="142"/>
        <source>유리 ID (A;B;)</source>
        <translation>Glass IDs (A;B;)</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="143"/>
        <source>총중량</source>
        <translation>Total weight</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="149"/>
        <source>라인 상태</source>
        <translation>Line status</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="151"/>
        <source>프린터</source>
        <translation>Printer</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="152"/>
        <source>스캐너</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="153"/>
        <source>모델 저장소</source>
        <translation>Model store</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="262"/>
        <source>이 라인은 라벨 기록(저널)이 꺼져 있습니다: 인쇄한 제조번호가 남지 않고, 재인쇄와 중복 확인을 할 수 없습니다.</source>
        <translation>The label journal of this line is off: printed serial numbers are not recorded, so labels cannot be reprinted and repeated serial numbers are not detected.</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="273"/>
        <source>라벨 기록을 켤 수 없습니다.
</source>
        <translation>Cannot turn the label journal on.
</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="286"/>
        <source>제조번호 %1 의 라벨은 이미 인쇄되었습니다.
다시 인쇄하시겠습니까?</source>
        <translation>The label for serial number %1 has already been printed.
Print it again?</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="293"/>
        <source>예</source>
        <translation>Yes</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="294"/>
        <source>아니요</source>
        <translation>No</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="317"/>
        <source>인쇄 안 함</source>
        <translation>Not printed</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="317"/>
        <source>모델을 먼저 고르십시오</source>
        <translation>Choose a model first</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="400"/>
        <location filename="../HostWindow.cpp" line="403"/>
        <location filename="../HostWindowState.cpp" line="139"/>
        <source>정상</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="403"/>
        <source>실패</source>
        <translation>Failed</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="405"/>
        <source> (재인쇄)</source>
        <translation> (reprint)</translation>
    </message>
    <message>
        <location filename="../HostWindow.cpp" line="448"/>
        <source>오늘: 정상 %1 / 실패 %2   근무조 (%3부터): 정상 %4 / 실패 %5</source>
        <translation>Today: %1 OK / %2 failed   Shift (since %3): %4 OK / %5 failed</translation>
    </message>
    <message>
        <location filename="../HostWindowState.cpp" line="44"/>
        <source>열 수 없음 (코드 13)</source>
        <translation>Cannot open (code 13)</translation>
    </message>
    <message>
        <location filename="../HostWindowState.cpp" line="47"/>
        <source>연결됨</source>
        <translation>Connected</translation>
    </message>
    <message>
        <location filename="../HostWindowState.cpp" line="50"/>
        <source>연결 끊김 (코드 13): 장치가 다시 연결되면 자동으로 열립니다</source>
        <translation>Disconnected (code 13): opens again by itself when the device is reconnected</translation>
    </message>
    <message>
        <location filename="../HostWindowState.cpp" line="53"/>
        <source>다시 연결됨 (%1)</source>
        <translation>Reconnected (%1)</translation>
    </message>
    <message>
        <location filename="../HostWindowState.cpp" line="67"/>
        <source>파일 Korvel_DB.mdb</source>
        <translation>File Korvel_DB.mdb</translation>
    </message>
    <message>
        <location filename="../HostWindowState.cpp" line="69"/>
        <source>서버 %1 (%2)</source>
        <translation>Server %1 (%2)</translation>
    </message>
    <message>
        <location filename="../HostWindowState.cpp" line="117"/>
        <source>응답함</source>
        <translation>Reachable</translation>
    </message>
    <message>
        <location filename="../HostWindowState.cpp" line="117"/>
        <source>응답 없음: %1</source>
        <translation>Not reachable: %1</translation>
    </message>
    <message>
        <location filename="../HostWindowState.cpp" line="132"/>
        <source>상태 확인 안 함 (STATUS_CHK=False)</source>
        <translation>Status not checked (STATUS_CHK=False)</translation>
    </message>
    <message>
        <location filename="../HostWindowState.cpp" line="141"/>
        <source>상태 확인 실패: </source>
        <translation>Status check failed: </translation>
    </message>
</context>
</TS>
