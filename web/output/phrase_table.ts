// Reference translations of the stock Japanese phrases the forms print, for
// foreign workers. One rendering per site term throughout:
//   KY → "hazard prediction (KY)" / "dự đoán nguy hiểm (KY)"
//   朝礼 → "morning meeting" / "buổi họp sáng"
//   足場 → "scaffolding" / "giàn giáo"
//   熱中症 → "heatstroke" / "say nắng"
//   保護具 → "protective equipment" / "đồ bảo hộ"
// Vietnamese is written precomposed (NFC): the PDF writer does not position
// combining marks.

export interface PhraseEntry {
  ja: string;
  en: string;
  vi: string;
}

export const PHRASE_TABLE: readonly PhraseEntry[] = [
  // Default contents of the safety and health plan.
  {
    ja: '朝礼時の安全確認・KY活動の実施',
    en: 'Safety check at the morning meeting and hazard prediction (KY) activities',
    vi: 'Kiểm tra an toàn trong buổi họp sáng và thực hiện hoạt động dự đoán nguy hiểm (KY)',
  },
  { ja: '安全パトロールの実施', en: 'Safety patrols', vi: 'Thực hiện tuần tra an toàn' },
  { ja: '足場・仮設設備の点検', en: 'Inspection of scaffolding and temporary facilities', vi: 'Kiểm tra giàn giáo và thiết bị tạm thời' },
  {
    ja: '熱中症対策（WBGT測定・休憩確保）',
    en: 'Heatstroke prevention (WBGT measurement and sufficient breaks)',
    vi: 'Phòng chống say nắng (đo chỉ số WBGT và bảo đảm thời gian nghỉ)',
  },
  { ja: '作業環境の粉じん・騒音測定', en: 'Measurement of dust and noise at the workplace', vi: 'Đo bụi và tiếng ồn tại nơi làm việc' },
  { ja: '新規入場者教育の実施', en: 'Safety training for new workers on site', vi: 'Đào tạo an toàn cho người mới vào công trường' },
  { ja: '月例安全教育の実施', en: 'Monthly safety training', vi: 'Đào tạo an toàn hằng tháng' },
  { ja: '緊急連絡体制の確認・訓練', en: 'Checking the emergency contact system and drills', vi: 'Kiểm tra hệ thống liên lạc khẩn cấp và diễn tập' },
  // Default items of the new-entrant education.
  { ja: '工事概要説明', en: 'Outline of the construction work', vi: 'Giải thích tổng quan về công trình' },
  { ja: '安全注意事項', en: 'Safety precautions', vi: 'Các lưu ý về an toàn' },
  { ja: '作業手順の確認', en: 'Checking work procedures', vi: 'Xác nhận quy trình làm việc' },
  { ja: '緊急時の対応', en: 'What to do in an emergency', vi: 'Cách ứng phó khi khẩn cấp' },
  {
    ja: '現場ルール（立入禁止区域・喫煙所等）',
    en: 'Site rules (no-entry areas, smoking areas, etc.)',
    vi: 'Quy định công trường (khu vực cấm vào, khu vực hút thuốc, v.v.)',
  },
  { ja: '保護具の着用基準', en: 'Rules for wearing protective equipment', vi: 'Quy định về việc mang đồ bảo hộ' },
  // Categories, persons in charge and timing of the plan's rows.
  { ja: '安全管理', en: 'Safety management', vi: 'Quản lý an toàn' },
  { ja: '衛生管理', en: 'Health management', vi: 'Quản lý vệ sinh' },
  { ja: '教育訓練', en: 'Education and training', vi: 'Giáo dục và đào tạo' },
  { ja: '緊急対応', en: 'Emergency response', vi: 'Ứng phó khẩn cấp' },
  { ja: '現場代理人', en: 'Site agent', vi: 'Người đại diện công trường' },
  { ja: '安全管理者', en: 'Safety manager', vi: 'Người quản lý an toàn' },
  { ja: '衛生管理者', en: 'Health manager', vi: 'Người quản lý vệ sinh' },
  { ja: '職長', en: 'Foreman', vi: 'Tổ trưởng' },
  { ja: '毎日', en: 'Every day', vi: 'Hằng ngày' },
  { ja: '週1回', en: 'Once a week', vi: 'Mỗi tuần một lần' },
  { ja: '月1回', en: 'Once a month', vi: 'Mỗi tháng một lần' },
  { ja: '毎日作業前', en: 'Every day before work', vi: 'Hằng ngày trước khi làm việc' },
  { ja: '夏季毎日', en: 'Every day in summer', vi: 'Hằng ngày vào mùa hè' },
  { ja: '入場時', en: 'On entering the site', vi: 'Khi vào công trường' },
  // Common stock phrases of site safety.
  { ja: 'KY活動', en: 'Hazard prediction (KY) activities', vi: 'Hoạt động dự đoán nguy hiểm (KY)' },
  { ja: '朝礼', en: 'Morning meeting', vi: 'Buổi họp sáng' },
  { ja: '足場の点検', en: 'Inspection of scaffolding', vi: 'Kiểm tra giàn giáo' },
  { ja: '熱中症対策', en: 'Heatstroke prevention', vi: 'Phòng chống say nắng' },
  { ja: '保護具の着用', en: 'Wearing protective equipment', vi: 'Mang đồ bảo hộ' },
  { ja: '安全帯（墜落制止用器具）の使用', en: 'Use of a full-body safety harness', vi: 'Sử dụng dây an toàn toàn thân' },
  { ja: '整理整頓', en: 'Keeping the site clean and tidy', vi: 'Sắp xếp gọn gàng, ngăn nắp' },
  { ja: '指差呼称', en: 'Pointing and calling', vi: 'Chỉ tay và hô to xác nhận' },
  { ja: '立入禁止', en: 'No entry', vi: 'Cấm vào' },
  { ja: '火気厳禁', en: 'No open flames', vi: 'Nghiêm cấm lửa' },
  { ja: '禁煙', en: 'No smoking', vi: 'Cấm hút thuốc' },
  { ja: '危険予知', en: 'Hazard prediction', vi: 'Dự đoán nguy hiểm' },
  { ja: 'ヒヤリ・ハット報告', en: 'Near-miss reports', vi: 'Báo cáo sự cố suýt xảy ra' },
  { ja: '作業開始前点検', en: 'Inspection before starting work', vi: 'Kiểm tra trước khi bắt đầu làm việc' },
  { ja: '墜落・転落災害の防止', en: 'Prevention of falls from height', vi: 'Phòng ngừa tai nạn ngã từ trên cao' },
  { ja: '重機との接触防止', en: 'Prevention of contact with heavy machinery', vi: 'Phòng ngừa va chạm với máy móc hạng nặng' },
  { ja: '感電防止', en: 'Prevention of electric shock', vi: 'Phòng ngừa điện giật' },
  { ja: '体調不良時は職長に報告', en: 'Tell the foreman when you feel unwell', vi: 'Báo cho tổ trưởng khi cảm thấy không khỏe' },
];
