// Slot: the number of today's actions for the sidebar badge; null while
// unknown (the badge is then hidden).
export { useActionCount } from '../../home/action_count';
