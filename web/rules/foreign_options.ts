// Choice lists of the foreign-worker data, shared by the worker form and the
// intake sheet so both offer the same words.

/** Residence statuses, in the order they are offered. */
export const RESIDENCE_STATUSES: readonly string[] = [
  '技能実習1号',
  '技能実習2号',
  '技能実習3号',
  '特定技能1号',
  '特定技能2号',
  '技術・人文知識・国際業務',
  '永住者',
  '定住者',
  '日本人の配偶者等',
  'その他',
];

/** Work categories of specified skilled workers in construction. */
export const WORK_CATEGORIES: readonly string[] = ['土木', '建築', 'ライフライン・設備'];
